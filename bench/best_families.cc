// Measures floppack-best's planner on generated families of instances with fixed seeds: for each
// family the floppies of first fit decreasing, of floppack's optimizer and of floppack-best
// against the best proved lower bound, the share proved optimal, and the time per instance.
// Usage: best_families [instances per family (20)] [step budget (the program's default)]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "arrays/counted_array.h"
#include "best/run.h"
#include "optimizer/random.h"
#include "platform/platform.h"

namespace {

// splitmix64: the same numbers on every host, unlike the standard distributions.
struct Generator {
  uint64_t State;
  uint64_t Next() {
    uint64_t z = (State += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Uniform in lo..hi.
  int64_t Uniform(int64_t lo, int64_t hi) {
    return lo + static_cast<int64_t>(Next() % static_cast<uint64_t>(hi - lo + 1));
  }
  void Shuffle(std::vector<uint16_t>& v) {
    for (size_t i = v.size(); i > 1; --i) std::swap(v[i - 1], v[static_cast<size_t>(Uniform(0, static_cast<int64_t>(i) - 1))]);
  }
};

struct Instance {
  uint16_t Capacity;
  std::vector<uint16_t> Sizes;
};

Instance Uniform(Generator& g, size_t n) {
  Instance in{150, {}};
  for (size_t i = 0; i < n; ++i) in.Sizes.push_back(static_cast<uint16_t>(g.Uniform(20, 100)));
  return in;
}

// Triplets that fill a floppy of 1000 exactly: the first of 380..490, the second from 250 to
// half of what is left, the third the rest.
Instance Triplets(Generator& g, size_t triplets) {
  Instance in{1000, {}};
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
Instance Collection(Generator& g, uint16_t clusters, uint16_t clusterSize) {
  Instance in{clusters, {}};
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
    in.Sizes.push_back(static_cast<uint16_t>(std::min<int64_t>(clusters, (bytes + clusterSize - 1) / clusterSize)));
  }
  return in;
}

// 500 files of medium size for the 720K floppy, the mix that a genetic search over next fit
// finds hardest: the run-time ceiling of the default budget.
Instance Medium(Generator& g) {
  Instance in{713, {}};
  for (size_t i = 0; i < 500; ++i) in.Sizes.push_back(static_cast<uint16_t>(g.Uniform(20, 300)));
  return in;
}

struct Family {
  const char* Name;
  Instance (*Make)(Generator&);
};

const Family Families[] = {
    {"uniform 20..100 / 150, 120 files", [](Generator& g) { return Uniform(g, 120); }},
    {"uniform 20..100 / 150, 250 files", [](Generator& g) { return Uniform(g, 250); }},
    {"triplets / 1000, 60 files", [](Generator& g) { return Triplets(g, 20); }},
    {"triplets / 1000, 120 files", [](Generator& g) { return Triplets(g, 40); }},
    {"collection on 720K, 50-500 files", [](Generator& g) { return Collection(g, 713, 1024); }},
    {"collection on 1.44M, 50-500 files", [](Generator& g) { return Collection(g, 2847, 512); }},
    {"uniform 20..100 / 150, 500 files", [](Generator& g) { return Uniform(g, 500); }},
    {"medium 20..300 / 713, 500 files", Medium},
};

}  // namespace

int main(int argc, char** argv) {
  StartPlatform();
  int instances = argc > 1 ? std::atoi(argv[1]) : 20;
  uint64_t budget = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : DefaultSearchSteps;
  std::printf("%d instances per family, budget %llu steps\n\n", instances,
              static_cast<unsigned long long>(budget));
  std::printf("| family | FFD − bound | optimizer − bound | best − bound | best > FFD | proved optimal | mean time | max time |\n");
  std::printf("|---|---|---|---|---|---|---|---|\n");
  int failures = 0;
  uint64_t familySeed = 1;
  for (const Family& family : Families) {
    Generator g{familySeed++ * 1000003};
    double firstFit = 0, optimizer = 0, best = 0, total = 0, longest = 0;
    int proved = 0, worse = 0;
    for (int i = 0; i < instances; ++i) {
      Instance in = family.Make(g);
      const char* only = std::getenv("BEST_BENCH_ONLY");  // "family,instance", both from 0
      if (only != nullptr && std::string(only) != std::to_string(&family - Families) + "," +
                                                       std::to_string(i)) {
        g.Next();
        continue;
      }
      auto n = static_cast<uint16_t>(in.Sizes.size());
      CountedArray* sizes = NewArray(WordKind, n);
      int64_t sum = 0;
      for (uint16_t f = 1; f <= n; ++f) {
        Words(sizes)[f] = in.Sizes[f - 1];
        sum += in.Sizes[f - 1];
      }
      PackingProblem p;
      SetProblem(&p, in.Capacity, in.Capacity,
                 static_cast<uint16_t>((sum + in.Capacity - 1) / in.Capacity));
      SeedRandom(static_cast<uint32_t>(g.Next()));
      auto begin = std::chrono::steady_clock::now();
      BestResult r = PlanBest(p, sizes, budget);
      double seconds =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
      firstFit += r.FirstFit - r.Bound;
      optimizer += r.Optimizer - r.Bound;
      best += r.Floppies - r.Bound;
      proved += r.Floppies == r.Bound ? 1 : 0;
      worse += r.Floppies > r.FirstFit || r.Floppies > r.Optimizer ? 1 : 0;
      total += seconds;
      longest = std::max(longest, seconds);
      if (std::getenv("BEST_BENCH_VERBOSE") != nullptr) {
        std::printf("  %s #%d: n=%u bound %u ffd %u ga %u best %u steps %llu end %d %.3fs\n",
                    family.Name, i, n, r.Bound, r.FirstFit, r.Optimizer, r.Floppies,
                    static_cast<unsigned long long>(r.Search.Steps), static_cast<int>(r.Search.End),
                    seconds);
      }
      FreeArray(r.Best);
      FreeArray(sizes);
    }
    failures += worse;
    std::printf("| %s | %.2f | %.2f | %.2f | %d | %d%% | %.3f s | %.3f s |\n", family.Name,
                firstFit / instances, optimizer / instances, best / instances, worse,
                100 * proved / instances, total / instances, longest);
    std::fflush(stdout);
  }
  return failures == 0 ? 0 : 1;
}
