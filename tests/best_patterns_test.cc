// The pattern relaxation of floppack-best: its knapsack against every pattern, its bound's integer
// proof checked from scratch and against the true optimum on random small instances, the bound
// above L2 where it must be, the rounding's plans item by item, and its budget.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

#include "best/bounds.h"
#include "best/patterns.h"
#include "best/search.h"
#include "gtest/gtest.h"
#include "optimizer/packing.h"
#include "tests/test_support.h"

namespace {

ItemSet Items(const std::vector<uint16_t>& sizes, uint16_t capacity, uint16_t firstCapacity) {
  PackingProblem p = MakeProblem(firstCapacity, capacity, 0);
  CountedArray* a = NewWordArray(sizes);
  ItemSet items = RunItems(p, a);
  FreeArray(a);
  return items;
}

// The heaviest pattern by trying every count of every size.
int64_t HeaviestByEnumeration(const ItemSet& items, uint16_t capacity,
                              const std::vector<int64_t>& weight) {
  int64_t best = 0;
  std::function<void(size_t, int64_t, int64_t)> walk = [&](size_t j, int64_t room, int64_t value) {
    if (j == items.Size.size()) {
      best = std::max(best, value);
      return;
    }
    for (int64_t n = 0; n <= items.Count[j] && n * items.Size[j] <= room; ++n) {
      walk(j + 1, room - n * items.Size[j], value + n * weight[j]);
      if (items.Size[j] == 0) break;  // empty items weigh nothing in a pattern
    }
  };
  walk(0, capacity, 0);
  return best;
}

TEST(BestPatterns, HeaviestPatternMatchesEnumeration) {
  SeededDraws draws{77};
  auto next = [&draws](uint32_t n) { return draws.Next(n); };
  for (int round = 0; round < 300; ++round) {
    auto capacity = static_cast<uint16_t>(1 + next(40));
    std::vector<uint16_t> sizes(next(12));
    for (uint16_t& s : sizes) s = static_cast<uint16_t>(1 + next(capacity));
    ItemSet items = Items(sizes, capacity, capacity);
    std::vector<int64_t> weight(items.Size.size());
    for (int64_t& w : weight) w = next(4) == 0 ? 0 : next(1000000);
    SCOPED_TRACE(testing::Message() << "round " << round << ", capacity " << capacity);
    std::vector<uint16_t> pattern;
    uint64_t work = 0;
    int64_t heaviest = HeaviestPattern(items.Size.data(), items.Count.data(), items.Size.size(),
                                       capacity, weight.data(), &pattern, &work);
    EXPECT_EQ(heaviest, HeaviestByEnumeration(items, capacity, weight));
    // The pattern it names is one, and weighs what it says.
    ASSERT_EQ(pattern.size(), items.Size.size());
    int64_t clusters = 0, value = 0;
    for (size_t j = 0; j < pattern.size(); ++j) {
      EXPECT_LE(pattern[j], items.Count[j]);
      clusters += int64_t{pattern[j]} * items.Size[j];
      value += pattern[j] * weight[j];
    }
    EXPECT_LE(clusters, capacity);
    EXPECT_EQ(value, heaviest);
  }
}

TEST(BestPatterns, WeightBoundRoundsUp) {
  EXPECT_EQ(WeightBound({{}, 0, 0}), 0u);
  EXPECT_EQ(WeightBound({{1}, 2, 7}), 4u);  // 3.5 floppies
  EXPECT_EQ(WeightBound({{1}, 2, 8}), 4u);  // exactly 4
  EXPECT_EQ(WeightBound({{1}, 3, 1}), 1u);
}

// The proof a bound rests on, checked without the code that made it: the weights are the items'
// own, none negative, Heaviest is the heaviest pattern indeed, Total their sum, and the bound
// Total over Heaviest rounded up.
void ExpectProofHolds(const ItemSet& items, uint16_t capacity, const PatternOutcome& o) {
  const PatternWeights& w = o.Proof;
  ASSERT_EQ(w.Weight.size(), items.Size.size());
  int64_t total = 0;
  for (size_t j = 0; j < items.Size.size(); ++j) {
    EXPECT_GE(w.Weight[j], 0);
    total += w.Weight[j] * items.Count[j];
  }
  EXPECT_EQ(w.Total, total);
  EXPECT_EQ(w.Heaviest, HeaviestByEnumeration(items, capacity, w.Weight));
  if (w.Heaviest > 0) {
    EXPECT_EQ(o.Bound, static_cast<uint32_t>((total + w.Heaviest - 1) / w.Heaviest));
  } else {
    EXPECT_EQ(o.Bound, 0u);
  }
}

// Checks that `bins` hold every item exactly once, each bin within the capacity.
void ExpectPlanHoldsItems(const ItemSet& items, uint16_t capacity,
                          const std::vector<ItemBin>& bins) {
  std::vector<int64_t> placed(items.Size.size(), 0);
  for (const ItemBin& bin : bins) {
    int64_t load = 0;
    for (auto [j, n] : bin.Takes) {
      ASSERT_LT(j, items.Size.size());
      placed[j] += n;
      load += int64_t{items.Size[j]} * n;
    }
    EXPECT_LE(load, capacity);
  }
  for (size_t j = 0; j < items.Size.size(); ++j) EXPECT_EQ(placed[j], items.Count[j]) << j;
}

TEST(BestPatterns, SoundOnRandomInstancesAgainstEveryPlan) {
  SeededDraws draws{4242};
  auto next = [&draws](uint32_t n) { return draws.Next(n); };
  int above = 0;  // rounds where the bound beat L2
  for (int round = 0; round < 400; ++round) {
    auto capacity = static_cast<uint16_t>(3 + next(30));
    auto first = static_cast<uint16_t>(next(3) == 0 ? next(capacity + 1u) : capacity);
    std::vector<uint16_t> v(1 + next(10));
    // Mostly sizes from a quarter to half a floppy, where L2 is weakest.
    for (uint16_t& s : v) {
      uint32_t quarter = capacity / 4u;
      s = static_cast<uint16_t>(next(3) == 0 ? 1 + next(capacity)
                                             : quarter + 1 + next(quarter + 1));
      s = std::min(s, capacity);
    }
    SCOPED_TRACE(testing::Message() << "round " << round << ": capacity " << capacity
                                    << ", floppy 1 " << first << ", " << v.size() << " files");
    PackingProblem p = MakeProblem(first, capacity, 0);
    ItemSet items = Items(v, capacity, first);
    uint16_t optimum = TryEveryPlan(p, v);
    PatternOutcome o = SolvePatterns(items, capacity, 1000, 1000, DefaultPatternSteps);
    ExpectProofHolds(items, capacity, o);
    EXPECT_LE(o.Bound, optimum);
    EXPECT_GE(o.Bound, ClusterBound(items, capacity));
    above += o.Bound > LargeItemBound(items, capacity) ? 1 : 0;
    // Told that `optimum` + 1 floppies is the plan to beat, the rounding finds a plan.
    PatternOutcome r =
        SolvePatterns(items, capacity, optimum + 1u, optimum + 1u, DefaultPatternSteps);
    if (!r.Plan.empty()) {
      ExpectPlanHoldsItems(items, capacity, r.Plan);
      EXPECT_EQ(r.Plan.size(), optimum);
      // As a plan of the files: floppy 1 keeps room for the initial files.
      CountedArray* sizes = NewWordArray(v);
      BinPlan plan = PlanOfBins(p, sizes, items, r.Plan);
      EXPECT_EQ(plan.Floppies, std::max<size_t>(1, r.Plan.size()));
      std::vector<uint32_t> load(plan.Floppies + 1u, 0);
      for (size_t f = 1; f <= v.size(); ++f) {
        ASSERT_GE(plan.FloppyOf[f], 1);
        ASSERT_LE(plan.FloppyOf[f], plan.Floppies);
        load[plan.FloppyOf[f]] += v[f - 1];
      }
      EXPECT_LE(load[1], first);
      for (uint16_t k = 2; k <= plan.Floppies; ++k) EXPECT_LE(load[k], capacity);
      FreeArray(sizes);
    }
  }
  EXPECT_GT(above, 0);
}

struct BoundCase {
  const char* About;
  std::vector<uint16_t> Sizes;
  uint16_t Capacity;
  uint16_t FirstCapacity;
  uint32_t LargeItems;  // L2, for contrast
  uint32_t Patterns;
};

const BoundCase BoundCases[] = {
    // 28 clusters, nothing above half a floppy: L2 says 3. No floppy holds three 4s, so each
    // holds at most two: 7 / 2 = 3.5, rounded up 4.
    {"seven files of 4 on 10", {4, 4, 4, 4, 4, 4, 4}, 10, 10, 3, 4},
    // The same with floppy 1's initial files taking 2: an item of 2 that shares a floppy with
    // two 4s, so still 3.5 by the weights 1/2 on a 4 and 0 on it: 4.
    {"and initial files of 2", {4, 4, 4, 4, 4, 4, 4}, 10, 8, 3, 4},
    // Five of 4 and five of 3 on 10 (35 clusters): floppies of 4+3+3 and 4+4, and 3+3+3; the
    // relaxation covers them in 3.75 floppies, 4; L2 counts 4 as well.
    {"fours and threes", {4, 4, 4, 4, 4, 3, 3, 3, 3, 3}, 10, 10, 4, 4},
    // Nine of 2 on 5: two per floppy, 4.5, so 5; L2 gives 4 (18 clusters).
    {"nine of 2 on 5", {2, 2, 2, 2, 2, 2, 2, 2, 2}, 5, 5, 4, 5},
};

TEST(BestPatterns, BoundsWorkedOutByHand) {
  for (const BoundCase& c : BoundCases) {
    SCOPED_TRACE(c.About);
    ItemSet items = Items(c.Sizes, c.Capacity, c.FirstCapacity);
    EXPECT_EQ(LargeItemBound(items, c.Capacity), c.LargeItems);
    PatternOutcome o = SolvePatterns(items, c.Capacity, 1000, 1000, DefaultPatternSteps);
    EXPECT_EQ(o.Bound, c.Patterns);
    ExpectProofHolds(items, c.Capacity, o);
  }
}

// 250 sizes of 20 to 100 on 150, drawn with a fixed seed: the kind of run where the search alone
// seldom meets L2 and the rounding of the relaxation does.
ItemSet UniformItems(uint32_t seed) {
  SeededDraws draws{seed};
  std::vector<uint16_t> v(250);
  for (uint16_t& s : v) s = static_cast<uint16_t>(20 + draws.Next(81));
  return Items(v, 150, 150);
}

TEST(BestPatterns, RoundingMeetsTheBoundOnUniformSizes) {
  for (uint32_t seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    ItemSet items = UniformItems(seed);
    std::vector<ItemBin> ffd;
    uint64_t work = 0;
    ASSERT_TRUE(FirstFitItems(items.Size.data(), items.Count.data(), items.Size.size(), 150, 1000,
                              &ffd, &work));
    auto worse = static_cast<uint32_t>(ffd.size());
    PatternOutcome o = SolvePatterns(items, 150, worse, worse, DefaultPatternSteps);
    ASSERT_GE(o.Bound, LargeItemBound(items, 150));
    ASSERT_FALSE(o.Plan.empty());
    ExpectPlanHoldsItems(items, 150, o.Plan);
    EXPECT_EQ(o.Plan.size(), o.Bound);
    EXPECT_LT(o.Plan.size(), worse);
    EXPECT_LE(o.Steps, DefaultPatternSteps);
  }
}

TEST(BestPatterns, BudgetAndSameResultTwice) {
  ItemSet items = UniformItems(9);
  PatternOutcome none = SolvePatterns(items, 150, 1000, 1000, 0);
  EXPECT_EQ(none.Bound, 0u);
  EXPECT_TRUE(none.Plan.empty());
  EXPECT_EQ(none.Steps, 0u);
  PatternOutcome some = SolvePatterns(items, 150, 1000, 1000, 200000);
  EXPECT_LE(some.Steps, 200000u);
  ExpectProofHolds(items, 150, some);
  PatternOutcome first = SolvePatterns(items, 150, 1000, 1000, DefaultPatternSteps);
  PatternOutcome again = SolvePatterns(items, 150, 1000, 1000, DefaultPatternSteps);
  EXPECT_EQ(first.Bound, again.Bound);
  EXPECT_EQ(first.Steps, again.Steps);
  EXPECT_EQ(first.Proof.Weight, again.Proof.Weight);
  EXPECT_GE(first.Bound, some.Bound);
}

TEST(BestPatterns, EmptyFilesJoinFloppyOne) {
  // Two empty files among 4s on 10: they take no room, and the plan still holds them.
  ItemSet items = Items({4, 0, 4, 4, 0, 4, 4}, 10, 10);
  PatternOutcome o = SolvePatterns(items, 10, 4, 4, DefaultPatternSteps);
  EXPECT_EQ(o.Bound, 3u);
  ASSERT_FALSE(o.Plan.empty());
  EXPECT_EQ(o.Plan.size(), 3u);
  ExpectPlanHoldsItems(items, 10, o.Plan);
  // No items at all: no bound, no plan.
  PatternOutcome nothing = SolvePatterns(Items({0, 0}, 10, 10), 10, 1, 1, DefaultPatternSteps);
  EXPECT_EQ(nothing.Bound, 0u);
  EXPECT_TRUE(nothing.Plan.empty());
}

}  // namespace
