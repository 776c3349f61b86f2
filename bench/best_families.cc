// Measures floppack-best's planner on generated families of instances with fixed seeds: for each
// family the floppies of first fit decreasing, of floppack's optimizer and of floppack-best
// against the best proved lower bound, the share proved optimal, and the time per instance.
// Usage: best_families [instances per family (20)] [search steps] [pattern steps] (the defaults)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "arrays/counted_array.h"
#include "bench/families.h"
#include "best/run.h"
#include "optimizer/random.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  StartPlatform();
  int instances = argc > 1 ? std::atoi(argv[1]) : 20;
  BestBudget budget;
  if (argc > 2) budget.SearchSteps = std::strtoull(argv[2], nullptr, 10);
  if (argc > 3) budget.Engine.PatternSteps = std::strtoull(argv[3], nullptr, 10);
  std::printf("%d instances per family, budgets %llu search steps, %llu pattern steps\n\n",
              instances, static_cast<unsigned long long>(budget.SearchSteps),
              static_cast<unsigned long long>(budget.Engine.PatternSteps));
  std::printf(
      "| family | FFD − bound | optimizer − bound | best − bound | best > FFD | proved optimal | "
      "mean time | max time |\n");
  std::printf("|---|---|---|---|---|---|---|---|\n");
  int failures = 0;
  for (size_t index = 0; index < BenchFamilyCount; ++index) {
    const BenchFamily& family = BenchFamilies[index];
    BenchGenerator g = FamilyGenerator(index);
    double firstFit = 0, optimizer = 0, best = 0, total = 0, longest = 0;
    int proved = 0, worse = 0;
    for (int i = 0; i < instances; ++i) {
      BenchInstance in = family.Make(g);
      const char* only = std::getenv("BEST_BENCH_ONLY");  // "family,instance", both from 0
      if (only != nullptr && std::string(only) != std::to_string(index) + "," + std::to_string(i)) {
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
