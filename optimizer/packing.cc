#include "optimizer/packing.h"

namespace {

uint32_t Fill(uint32_t load, uint32_t capacity) {
  if (capacity == 0) return 1000;  // nothing fits on it: it is full
  return static_cast<uint16_t>(load * 1000 / capacity);
}

// The next-fit walk shared by the three operations. Calls close(position, load, capacity) each
// time the file at `position` does not fit and closes the current floppy; returns the closings.
template <typename OnClose>
inline uint32_t WalkNextFit(const PackingProblem& p, const CountedArray* sizes, const Ordering* ord,
                            OnClose close) {
  const uint16_t* size = Words(sizes);
  const uint16_t* file = Words(ord);
  const uint32_t n = file[0];
  uint32_t capacity = p.FirstCapacity;
  uint32_t load = 0;
  uint32_t closed = 0;
  for (uint32_t i = 1; i <= n; ++i) {
    uint32_t s = size[file[i]];
    load += s;
    // Floppies close rarely: the common path must fall straight through (with a taken jump per
    // file the counting walk ran at two thirds of the pace).
    if (__builtin_expect(load > capacity, 0)) {
      close(i, load - s, capacity);
      ++closed;
      load = s;
      capacity = p.Capacity;
    }
  }
  return closed;
}

}  // namespace

void SetProblem(PackingProblem* p, uint16_t firstCapacity, uint16_t capacity,
                uint16_t optimalFloppies) {
  p->FirstCapacity = firstCapacity;
  p->Capacity = capacity;
  p->OptimalFloppies = optimalFloppies;
}

uint16_t CountFloppies(const PackingProblem& p, const CountedArray* sizes, const Ordering* ord) {
  return static_cast<uint16_t>(1 + WalkNextFit(p, sizes, ord, [](uint32_t, uint32_t, uint32_t) {}));
}

int32_t ScoreOrdering(const PackingProblem& p, const CountedArray* sizes, const Ordering* ord) {
  uint64_t sum = 0;
  uint32_t closed = WalkNextFit(p, sizes, ord, [&sum](uint32_t, uint32_t load, uint32_t capacity) {
    uint64_t fill = Fill(load, capacity);
    sum += fill * fill;
  });
  if (closed == 0) return PerfectScore;  // one floppy cannot be beaten
  if (static_cast<uint16_t>(closed) == static_cast<uint16_t>(p.OptimalFloppies - 1)) {
    return PerfectScore;
  }
  return static_cast<int32_t>(sum / closed);
}

int32_t ScoreOfFloppies(const PackingProblem& p, const CountedArray* sizes, const Ordering* ord,
                        const CountedArray* bounds) {
  const uint16_t* size = Words(sizes);
  const uint16_t* file = Words(ord);
  const uint16_t* bound = Words(bounds);
  uint32_t closed = ArrayCount(bounds) - 1u;
  if (closed == 0) return PerfectScore;
  if (static_cast<uint16_t>(closed) == static_cast<uint16_t>(p.OptimalFloppies - 1)) {
    return PerfectScore;
  }
  uint64_t sum = 0;
  for (uint32_t k = 1, i = 1; k <= closed; ++k) {
    uint32_t load = 0;
    for (; i <= bound[k]; ++i) load += size[file[i]];
    uint64_t fill = Fill(load, k == 1 ? p.FirstCapacity : p.Capacity);
    sum += fill * fill;
  }
  return static_cast<int32_t>(sum / closed);
}

CountedArray* FloppyBounds(const PackingProblem& p, const CountedArray* sizes,
                           const Ordering* ord) {
  CountedArray* bounds = NewArray(WordKind, CountFloppies(p, sizes, ord));
  uint16_t* bound = Words(bounds);
  uint32_t k = 1;
  WalkNextFit(p, sizes, ord, [&](uint32_t position, uint32_t, uint32_t) {
    bound[k++] = static_cast<uint16_t>(position - 1);
  });
  bound[k] = ArrayCount(ord);
  return bounds;
}
