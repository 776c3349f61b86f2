// The generated families of instances that floppack-best is measured on, with fixed seeds: the
// same instances on every host, in the same order, for every benchmark that walks them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// splitmix64: the same numbers on every host, unlike the standard distributions.
struct BenchGenerator {
  uint64_t State;
  uint64_t Next();
  int64_t Uniform(int64_t lo, int64_t hi);  // uniform in lo..hi
  void Shuffle(std::vector<uint16_t>& v);
};

struct BenchInstance {
  uint16_t Capacity;
  std::vector<uint16_t> Sizes;
};

struct BenchFamily {
  const char* Name;
  BenchInstance (*Make)(BenchGenerator&);
  bool Target;  // one of the target families; the others show the cost of large runs
};

extern const BenchFamily BenchFamilies[];
extern const size_t BenchFamilyCount;

// The generator of the family at `index`; it draws each instance and then one number, which
// seeds floppack's optimizer for that instance.
BenchGenerator FamilyGenerator(size_t index);
