// What the run's hot work would cost if nothing but the work itself were done: a plain next-fit
// walk over std::vector<uint16_t>, the score computed as the optimizer computes it, and a plain
// memcpy of n words. The benchmarks measure the system against these; nothing else uses them.
// Also the benchmarks' shared test data: file sizes in clusters from a fixed seed.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

// Sizes of files 1..n in clusters (element 0 unused): the first ten files and one in twenty of
// the rest take more than half a floppy of `capacity` clusters, the others are small, so that the
// big files alone need more floppies than the lower bound and no ordering reaches it.
inline std::vector<uint16_t> BenchSizes(uint32_t n, uint32_t capacity, uint64_t seed) {
  std::vector<uint16_t> sizes(n + 1, 0);
  uint64_t state = seed;
  for (uint32_t i = 1; i <= n; ++i) {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    bool big = i <= 10 || z % 20 == 0;
    sizes[i] = static_cast<uint16_t>(big ? capacity * 55 / 100 + (z >> 20) % (capacity / 10)
                                         : 1 + (z >> 20) % (capacity / 36));
  }
  return sizes;
}

// The lower bound for those sizes on floppies of `capacity` clusters.
inline uint16_t BenchBound(const std::vector<uint16_t>& sizes, uint32_t capacity) {
  uint64_t total = 0;
  for (uint16_t s : sizes) total += s;
  return static_cast<uint16_t>((total + capacity - 1) / capacity);
}

// The score of `order` (file numbers, 0-based positions) by next fit.
inline int32_t BaselineScore(const std::vector<uint16_t>& sizes, const std::vector<uint16_t>& order,
                             uint32_t firstCapacity, uint32_t capacity, uint16_t optimal) {
  uint32_t room = firstCapacity;
  uint32_t load = 0;
  uint32_t closed = 0;
  uint64_t sum = 0;
  for (uint16_t f : order) {
    uint32_t s = sizes[f];
    load += s;
    if (load > room) {
      uint64_t fill = room == 0 ? 1000 : (load - s) * 1000 / room;
      sum += fill * fill;
      ++closed;
      load = s;
      room = capacity;
    }
  }
  if (closed == 0 || static_cast<uint16_t>(closed) == static_cast<uint16_t>(optimal - 1)) {
    return 1000000;
  }
  return static_cast<int32_t>(sum / closed);
}

inline void BaselineCopy(uint16_t* to, const uint16_t* from, uint32_t n) {
  std::memcpy(to, from, static_cast<size_t>(n) * sizeof(uint16_t));
}
