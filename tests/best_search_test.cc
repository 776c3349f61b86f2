// The plans and the search of floppack-best: first fit decreasing, the plan of an Ordering, the
// Ordering of a plan, and the search on small instances whose optimum is known, by hand for the
// table and by trying every plan for the random ones.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

#include "best/greedy.h"
#include "best/run.h"
#include "best/search.h"
#include "gtest/gtest.h"
#include "optimizer/packing.h"
#include "optimizer/random.h"
#include "tests/best_test_support.h"
#include "tests/test_support.h"

namespace {

PackingProblem Problem(uint16_t capacity, uint16_t firstCapacity) {
  PackingProblem p;
  SetProblem(&p, firstCapacity, capacity, 0);
  return p;
}

// The search of a run's files, as floppack-best plans them with no root limit: from `start`, its
// plan in `plan`.
SearchOutcome SearchFiles(const PackingProblem& p, const CountedArray* sizes, const BinPlan& start,
                          uint32_t bound, uint64_t budget, BinPlan* plan = nullptr) {
  RunInstance run = RunInstanceOf(p, sizes);
  SearchOutcome outcome = SearchPlan(run.Items, TypeBinsOfPlan(run, start), bound, budget);
  EXPECT_TRUE(PlanHolds(run.Items, outcome.Plan));
  if (plan != nullptr) *plan = PlanOfTypeBins(run, outcome.Plan);
  return outcome;
}

// Checks that the plan puts every file on a floppy within its room.
void ExpectSoundPlan(const PackingProblem& p, const CountedArray* sizes, const BinPlan& plan) {
  ASSERT_EQ(plan.FloppyOf.size(), ArrayCount(sizes) + 1u);
  ASSERT_GE(plan.Floppies, 1);
  std::vector<uint32_t> load(plan.Floppies + 1u, 0);
  for (uint16_t f = 1; f <= ArrayCount(sizes); ++f) {
    ASSERT_GE(plan.FloppyOf[f], 1) << "file " << f;
    ASSERT_LE(plan.FloppyOf[f], plan.Floppies) << "file " << f;
    load[plan.FloppyOf[f]] += Words(sizes)[f];
  }
  EXPECT_LE(load[1], p.FirstCapacity);
  for (uint16_t k = 2; k <= plan.Floppies; ++k) EXPECT_LE(load[k], p.Capacity) << "floppy " << k;
}

TEST(BestPlans, FirstFitDecreasingGoesLargestFirst) {
  // 5 and 4 fill floppy 1 to 9, the three 3s floppy 2 to 9, and the 2 fits neither.
  PackingProblem p = Problem(10, 10);
  CountedArray* sizes = NewWordArray({3, 5, 2, 3, 4, 3});
  BinPlan plan = FirstFitDecreasing(p, sizes);
  EXPECT_EQ(plan.Floppies, 3);
  EXPECT_EQ(plan.FloppyOf, (std::vector<uint16_t>{0, 2, 1, 3, 2, 1, 2}));
  FreeArray(sizes);
}

TEST(BestPlans, FirstFitDecreasingLeavesFloppyOneToWhatFits) {
  // Floppy 1 has room for 2: only the 2 goes there, after the larger files went elsewhere.
  PackingProblem p = Problem(10, 2);
  CountedArray* sizes = NewWordArray({6, 2, 4});
  BinPlan plan = FirstFitDecreasing(p, sizes);
  EXPECT_EQ(plan.Floppies, 2);
  EXPECT_EQ(plan.FloppyOf, (std::vector<uint16_t>{0, 2, 1, 2}));
  FreeArray(sizes);
}

TEST(BestPlans, OrderingOfPlanGoesFloppyByFloppy) {
  PackingProblem p = Problem(10, 10);
  CountedArray* sizes = NewWordArray({5, 4, 3, 3, 3, 2});
  BinPlan plan{2, {0, 1, 2, 2, 2, 1, 1}};  // {5, 3, 2} and {4, 3, 3}
  Ordering* ord = NewPlanOrdering(plan);
  ASSERT_EQ(ArrayCount(ord), 6);
  EXPECT_EQ(std::vector<uint16_t>(Words(ord) + 1, Words(ord) + 7),
            (std::vector<uint16_t>{1, 5, 6, 2, 3, 4}));
  EXPECT_EQ(CountFloppies(p, sizes, ord), 2);
  BinPlan back = PlanOfOrdering(p, sizes, ord);
  EXPECT_EQ(back.Floppies, 2);
  EXPECT_EQ(back.FloppyOf, plan.FloppyOf);
  FreeArray(ord);
  FreeArray(sizes);
}

TEST(BestPlans, PlanOfOrderingKeepsAnEmptyFloppyOne) {
  PackingProblem p = Problem(5, 2);
  CountedArray* sizes = NewWordArray({3, 3});
  Ordering* ord = IdentityOrdering(2);
  BinPlan plan = PlanOfOrdering(p, sizes, ord);
  EXPECT_EQ(plan.Floppies, 3);
  EXPECT_EQ(plan.FloppyOf, (std::vector<uint16_t>{0, 2, 3}));
  FreeArray(ord);
  FreeArray(sizes);
}

struct KnownCase {
  const char* About;
  std::vector<uint16_t> Sizes;
  uint16_t Capacity;
  uint16_t FirstCapacity;
  uint16_t FirstFit;  // floppies of first fit decreasing
  uint16_t Optimum;
};

const KnownCase KnownCases[] = {
    {"no files", {}, 10, 10, 1, 1},
    {"one file", {7}, 10, 10, 1, 1},
    // First fit decreasing: {5, 4}, {3, 3, 3}, {2}; the optimum {5, 3, 2}, {4, 3, 3}.
    {"first fit decreasing one floppy too many", {5, 4, 3, 3, 3, 2}, 10, 10, 3, 2},
    // Three triplets that fill 1000 exactly; first fit decreasing opens a fourth floppy:
    // {490, 400}, {380, 310, 310}, {300, 300, 260}, {250}.
    {"triplets", {300, 490, 310, 260, 400, 300, 380, 250, 310}, 1000, 1000, 4, 3},
    // 18 clusters, but no two 6s share a floppy: the large-item bound is the optimum.
    {"large files", {6, 6, 6}, 10, 10, 3, 3},
    // The initial files leave 5 of 10, 30 clusters in all: first fit decreasing fills floppy 1
    // with the 5, then {4, 3, 3} and {3, 3, 2, 2}, the optimum.
    {"initial files", {4, 3, 3, 3, 3, 2, 2, 5}, 10, 5, 3, 3},
    // The initial files take 6: 34 clusters in all need 4 floppies, which first fit decreasing
    // reaches with {4}, {6, 3}, {6, 3}, {3, 3}.
    {"initial files, optimum above the clusters", {6, 6, 4, 3, 3, 3, 3}, 10, 4, 4, 4},
    // Floppy 1 is full: every file goes to later floppies.
    {"initial files fill floppy 1", {5, 5, 5}, 10, 0, 3, 3},
    // The initial files leave 2 of 5: neither file fits there, and the two do not share.
    {"initial files leave room for neither file", {3, 3}, 5, 2, 3, 3},
    // First fit decreasing puts the 6 on floppy 1 (room 7), then {5, 5}, {4, 4}, {3}; the
    // optimum is {4, 3} on floppy 1, {6, 4}, {5, 5}.
    {"initial files, first fit decreasing not optimal", {6, 5, 5, 4, 4, 3}, 10, 7, 4, 3},
};

TEST(BestSearch, FindsKnownOptimum) {
  for (const KnownCase& c : KnownCases) {
    SCOPED_TRACE(c.About);
    PackingProblem p = Problem(c.Capacity, c.FirstCapacity);
    CountedArray* sizes = NewWordArray(c.Sizes);
    ASSERT_EQ(TryEveryPlan(p, c.Sizes), c.Optimum);
    BinPlan start = FirstFitDecreasing(p, sizes);
    EXPECT_EQ(start.Floppies, c.FirstFit);
    ExpectSoundPlan(p, sizes, start);
    ItemSet items = RunItems(p, sizes);
    uint32_t bound = std::max(ClusterBound(items, p.Capacity), LargeItemBound(items, p.Capacity));
    BinPlan plan;
    SearchOutcome outcome = SearchFiles(p, sizes, start, bound, DefaultSearchSteps, &plan);
    EXPECT_EQ(plan.Floppies, c.Optimum);
    EXPECT_EQ(outcome.Bound, c.Optimum);
    EXPECT_EQ(outcome.End, SearchEnd::Proved);
    ExpectSoundPlan(p, sizes, plan);
    Ordering* ord = NewPlanOrdering(plan);
    EXPECT_LE(CountFloppies(p, sizes, ord), plan.Floppies);
    FreeArray(ord);
    FreeArray(sizes);
  }
}

TEST(BestSearch, ReportsImprovementsAndRaisedBounds) {
  // Start from first fit decreasing's 3 floppies with the bound of 2: one improvement.
  PackingProblem p = Problem(10, 10);
  CountedArray* sizes = NewWordArray({5, 4, 3, 3, 3, 2});
  SearchOutcome found = SearchFiles(p, sizes, FirstFitDecreasing(p, sizes), 2, DefaultSearchSteps);
  ASSERT_EQ(found.Events.size(), 1u);
  EXPECT_EQ(found.Events[0].Kind, SearchEventKind::Plan);
  EXPECT_EQ(found.Events[0].Floppies, 2);
  EXPECT_GT(found.Events[0].Steps, 0u);
  EXPECT_EQ(found.Steps, found.Events[0].Steps);
  FreeArray(sizes);

  // Told only the bound 1 for three files that cannot share: it shows 1 and 2 impossible.
  sizes = NewWordArray({6, 6, 6});
  SearchOutcome raised = SearchFiles(p, sizes, FirstFitDecreasing(p, sizes), 1, DefaultSearchSteps);
  EXPECT_EQ(FloppiesOf(raised.Plan), 3);
  EXPECT_EQ(raised.Bound, 3u);
  EXPECT_EQ(raised.End, SearchEnd::Proved);
  ASSERT_EQ(raised.Events.size(), 2u);
  EXPECT_EQ(raised.Events[0].Kind, SearchEventKind::Bound);
  EXPECT_EQ(raised.Events[0].Floppies, 2);
  EXPECT_EQ(raised.Events[1].Floppies, 3);
  FreeArray(sizes);
}

TEST(BestSearch, StopsAtItsBudget) {
  // 21 triplets that fill 1000 exactly, in an order first fit decreasing does badly with; one
  // step cannot find the perfect plan nor show it impossible.
  std::vector<uint16_t> v;
  for (uint16_t t = 0; t < 21; ++t) {
    uint16_t a = static_cast<uint16_t>(380 + (t * 37) % 111);
    uint16_t b = static_cast<uint16_t>(250 + (t * 53) % ((1000 - a) / 2 - 249));
    v.insert(v.end(), {a, b, static_cast<uint16_t>(1000 - a - b)});
  }
  PackingProblem p = Problem(1000, 1000);
  CountedArray* sizes = NewWordArray(v);
  BinPlan start = FirstFitDecreasing(p, sizes);
  ASSERT_GT(start.Floppies, 21);
  SearchOutcome outcome = SearchFiles(p, sizes, start, 21, 1);
  EXPECT_EQ(outcome.End, SearchEnd::Limit);
  EXPECT_EQ(outcome.Steps, 1u);
  EXPECT_EQ(FloppiesOf(outcome.Plan), start.Floppies);
  EXPECT_EQ(outcome.Bound, 21u);
  EXPECT_TRUE(outcome.Events.empty());
  // With the default budget it finds the perfect plan.
  BinPlan plan;
  SearchOutcome full = SearchFiles(p, sizes, start, 21, DefaultSearchSteps, &plan);
  EXPECT_EQ(plan.Floppies, 21);
  EXPECT_EQ(full.End, SearchEnd::Proved);
  ExpectSoundPlan(p, sizes, plan);
  FreeArray(sizes);
}

TEST(BestSearch, MatchesEveryPlanOnRandomInstances) {
  SeededDraws draws{2024};
  auto next = [&draws](uint32_t n) { return draws.Next(n); };
  for (int round = 0; round < 300; ++round) {
    auto capacity = static_cast<uint16_t>(4 + next(30));
    auto first = static_cast<uint16_t>(next(4) == 0 ? capacity : next(capacity + 1u));
    std::vector<uint16_t> v(next(10));
    for (uint16_t& s : v) s = static_cast<uint16_t>(1 + next(capacity));
    SCOPED_TRACE(testing::Message() << "round " << round << ": capacity " << capacity
                                    << ", floppy 1 " << first << ", " << v.size() << " files");
    PackingProblem p = Problem(capacity, first);
    SetProblem(&p, first, capacity, 1);
    CountedArray* sizes = NewWordArray(v);
    SeedRandom(static_cast<uint32_t>(round));
    BestResult r = PlanBest(p, sizes, BestBudget{});
    uint16_t optimum = TryEveryPlan(p, v);
    EXPECT_LE(r.ClusterBound, optimum);
    EXPECT_LE(r.LargeItemBound, optimum);
    if (r.Patterns) {
      EXPECT_LE(r.PatternBound, optimum);
    }
    if (r.Rounded > 0) {
      EXPECT_GE(r.Rounded, optimum);
    }
    EXPECT_EQ(r.Floppies, optimum);
    EXPECT_EQ(r.Bound, optimum);
    EXPECT_EQ(r.Best.Floppies, r.Floppies);
    ExpectSoundPlan(p, sizes, r.Best);
    EXPECT_LE(r.Floppies, r.FirstFit);
    EXPECT_LE(r.Floppies, r.Optimizer);
    FreeArray(sizes);
  }
}

// Where a root limit is known the search fills each floppy within its room, proves only what
// holds under it and finds the plan every floppy holds: against every plan on random layouts,
// from first fit decreasing's plan and the bounds on clusters alone.
TEST(BestSearch, MatchesEveryPlanOnRandomLayouts) {
  SeededDraws draws{4711};
  auto next = [&draws](uint32_t n) { return draws.Next(n); };
  int improved = 0;  // rounds where the search found a better plan than first fit decreasing
  int binds = 0;     // rounds where the clusters alone would have allowed fewer floppies
  for (int round = 0; round < 300; ++round) {
    Medium floppy{512u << next(2), 4 + next(12), 2 + next(5)};
    bool folder = next(2) == 0;
    FloppyRoom later = RoomOf(floppy, 0, 0, folder);
    FloppyRoom first =
        next(2) == 0 ? later : RoomOf(floppy, 1 + next(floppy.Clusters / 2), next(3), folder);
    std::vector<uint16_t> clusters(2 + next(10)), entries(clusters.size());
    for (size_t f = 1; f < clusters.size(); ++f) {
      clusters[f] = static_cast<uint16_t>(1 + next(later.Clusters / 2 + 1));
      entries[f] = static_cast<uint16_t>(1 + next(3));
      ShrinkToFit(later, &clusters[f], &entries[f]);
    }
    Instance items = ItemsOf(clusters, entries, first, later);
    SCOPED_TRACE(testing::Message() << "round " << round << ": " << clusters.size() - 1
                                    << " files, folder " << folder);
    uint32_t optimum = TryEveryPlan(items);
    std::vector<ItemBin> start;
    uint64_t work = 0;
    FirstFitTypes(items, UINT32_MAX, &start, &work);
    start = FinishPlan(items, StartPlan(items), start, SIZE_MAX);
    ItemSet cluster = ClusterItems(items);
    uint32_t bound = std::max(ClusterBound(cluster, static_cast<uint16_t>(later.Clusters)),
                              LargeItemBound(cluster, static_cast<uint16_t>(later.Clusters)));
    SearchOutcome outcome = SearchPlan(items, start, std::max(1u, bound), DefaultSearchSteps);
    ASSERT_TRUE(PlanHolds(items, outcome.Plan));
    EXPECT_LE(outcome.Bound, optimum);
    EXPECT_EQ(FloppiesOf(outcome.Plan), optimum);
    EXPECT_EQ(outcome.End, SearchEnd::Proved);
    improved += FloppiesOf(outcome.Plan) < FloppiesOf(start) ? 1 : 0;
    binds += bound < optimum ? 1 : 0;
  }
  EXPECT_GT(improved, 10);
  EXPECT_GT(binds, 60);
}

}  // namespace
