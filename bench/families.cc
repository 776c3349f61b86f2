#include "bench/families.h"

#include <algorithm>

uint64_t BenchGenerator::Next() {
  uint64_t z = (State += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

int64_t BenchGenerator::Uniform(int64_t lo, int64_t hi) {
  return lo + static_cast<int64_t>(Next() % static_cast<uint64_t>(hi - lo + 1));
}

void BenchGenerator::Shuffle(std::vector<uint16_t>& v) {
  for (size_t i = v.size(); i > 1; --i) {
    std::swap(v[i - 1], v[static_cast<size_t>(Uniform(0, static_cast<int64_t>(i) - 1))]);
  }
}

namespace {

BenchInstance Uniform(BenchGenerator& g, size_t n) {
  BenchInstance in{150, {}};
  for (size_t i = 0; i < n; ++i) in.Sizes.push_back(static_cast<uint16_t>(g.Uniform(20, 100)));
  return in;
}

// Triplets that fill a floppy of 1000 exactly: the first of 380..490, the second from 250 to
// half of what is left, the third the rest.
BenchInstance Triplets(BenchGenerator& g, size_t triplets) {
  BenchInstance in{1000, {}};
  for (size_t t = 0; t < triplets; ++t) {
    int64_t a = g.Uniform(380, 490);
    int64_t b = g.Uniform(250, (1000 - a) / 2);
    in.Sizes.push_back(static_cast<uint16_t>(a));
    in.Sizes.push_back(static_cast<uint16_t>(b));
    in.Sizes.push_back(static_cast<uint16_t>(1000 - a - b));
  }
  g.Shuffle(in.Sizes);
  return in;
}

// A software collection: 50 to 500 files, most of them small (texts, configuration, small
// programs), some medium (programs, libraries, help files), a few large (data, archives), each
// rounded up to whole clusters.
BenchInstance Collection(BenchGenerator& g, uint16_t clusters, uint16_t clusterSize) {
  BenchInstance in{clusters, {}};
  auto n = static_cast<size_t>(g.Uniform(50, 500));
  int64_t disk = int64_t{clusters} * clusterSize;
  for (size_t i = 0; i < n; ++i) {
    int64_t kind = g.Uniform(1, 100), bytes;
    if (kind <= 70) {
      bytes = g.Uniform(100, 16000);
    } else if (kind <= 95) {
      bytes = g.Uniform(16000, 200000);
    } else {
      bytes = g.Uniform(200000, disk * 9 / 10);
    }
    in.Sizes.push_back(static_cast<uint16_t>(
        std::min<int64_t>(clusters, (bytes + clusterSize - 1) / clusterSize)));
  }
  return in;
}

// 500 files of medium size for the 720K floppy, the mix that a genetic search over next fit
// finds hardest: the run-time ceiling of the default budget.
BenchInstance Medium(BenchGenerator& g) {
  BenchInstance in{713, {}};
  for (size_t i = 0; i < 500; ++i) in.Sizes.push_back(static_cast<uint16_t>(g.Uniform(20, 300)));
  return in;
}

}  // namespace

const BenchFamily BenchFamilies[] = {
    {"uniform 20..100 / 150, 120 files", [](BenchGenerator& g) { return Uniform(g, 120); }, true},
    {"uniform 20..100 / 150, 250 files", [](BenchGenerator& g) { return Uniform(g, 250); }, true},
    {"triplets / 1000, 60 files", [](BenchGenerator& g) { return Triplets(g, 20); }, true},
    {"triplets / 1000, 120 files", [](BenchGenerator& g) { return Triplets(g, 40); }, true},
    {"collection on 720K, 50-500 files", [](BenchGenerator& g) { return Collection(g, 713, 1024); },
     true},
    {"collection on 1.44M, 50-500 files",
     [](BenchGenerator& g) { return Collection(g, 2847, 512); }, true},
    {"uniform 20..100 / 150, 500 files", [](BenchGenerator& g) { return Uniform(g, 500); }, false},
    {"medium 20..300 / 713, 500 files", Medium, false},
};

const size_t BenchFamilyCount = sizeof BenchFamilies / sizeof BenchFamilies[0];

BenchGenerator FamilyGenerator(size_t index) { return BenchGenerator{(index + 1) * 1000003}; }
