#include "best/branch.h"

#include <algorithm>
#include <array>
#include <map>

#include "best/greedy.h"
#include "best/knapsack.h"
#include "best/patterns.h"

namespace {

enum class Verdict : uint8_t { Found, Failed, Stopped };

// The most sets kept for one floppy; a node with more cannot show that no plan exists.
constexpr size_t MaxBranches = 20000;
// Items with more sets than this are not counted out for the fewest-first choice: counting
// every item's sets in full would cost more than the branching saves.
constexpr size_t FewestCounted = 64;
// Nodes this deep and shallower solve the relaxation of their items for weights of their own.
constexpr uint32_t RelaxedDepth = 1000;

// Weights proved for the items left at some node, with what a plan of the target may lose
// under them: the target's floppies could weigh Heaviest each, the items weigh Total, so the
// floppies of any plan fall short of Heaviest by Slack together at most.
struct Slack {
  PatternWeights Proof;
  int64_t Left;
};

// The weights checked at every set besides the root's: those of the last nodes of the path.
// Those of the nodes between weigh little beside them, and every one checked costs a sum at
// every set.
constexpr size_t CheckedSlacks = 4;

// How many of `n` slacks on the path are checked, and which one the s-th of them is: the root's,
// then the last ones, the node's own last.
size_t CheckedSlackCount(size_t n) { return std::min(n, CheckedSlacks + 1); }
size_t CheckedSlack(size_t s, size_t n) { return s == 0 ? 0 : n - CheckedSlackCount(n) + s; }

struct Completion {
  ItemBin Set;
  std::array<int64_t, CheckedSlacks + 1> Short;  // Heaviest - weight, under each checked slack
  uint64_t Clusters;
};

// Enumerates the sets that complete one floppy: every set of the items left that fits the room,
// holds the items already taken, leaves no other item left room beside it, falls short of each
// Heaviest by no more than its Slack allows, and leaves no more clusters free than the plan may.
struct Completer {
  const Instance& Left;
  const FloppyRoom& Room;
  const std::vector<Slack>& Slacks;     // the last one prunes as the sets are built
  const std::vector<int64_t>& Ahead;    // the heaviest weight under it within each cluster count
  const std::vector<uint16_t>& Active;  // the types with items left, in order
  uint64_t MostFree;                    // clusters the floppy may leave free
  std::vector<uint16_t> Taken;
  std::vector<Completion>* Out;
  uint64_t Steps = 0;
  uint64_t Limit;
  size_t Cap;                        // the most sets wanted
  size_t Required = SIZE_MAX;        // the type of the item whose floppy this is
  std::vector<size_t> Members = {};  // the Active positions of the types in the set, increasing
  bool Capped = false;

  const Slack& Primary() const { return Slacks.back(); }

  // The first position from `i` on whose type fits `free` clusters: sizes decrease.
  size_t NextFitting(size_t i, uint64_t free) const {
    if (i == Active.size() || Left.Types[Active[i]].Clusters <= free) return i;
    auto it = std::partition_point(Active.begin() + static_cast<std::ptrdiff_t>(i), Active.end(),
                                   [&](uint16_t t) { return Left.Types[t].Clusters > free; });
    return static_cast<size_t>(it - Active.begin());
  }

  // No item left outside the set fits beside it; the smallest are looked at first, and where
  // no root limit is known the first that fits its clusters decides.
  bool Maximal(uint64_t clusters, uint64_t entries) {
    uint64_t free = Room.Clusters - clusters;
    for (size_t i = Active.size(); i-- > 0;) {
      ++Steps;
      const ItemType& type = Left.Types[Active[i]];
      if (type.Clusters > free) break;
      if (type.Count > Taken[Active[i]] &&
          Holds(Room, clusters + type.Clusters, entries + type.Entries)) {
        return false;
      }
    }
    return true;
  }

  // Some item left outside, at least as large in clusters and in entries as one in the set (not
  // the item whose floppy this is), could take its place with the set still fitting: in any
  // plan the two can change floppies, so the set with the larger item does as well.
  bool Dominated(uint64_t clusters, uint64_t entries) {
    for (size_t a : Members) {
      uint16_t k = Active[a];
      if (Taken[k] <= (k == Required ? 1 : 0)) continue;
      const ItemType& small = Left.Types[k];
      for (size_t b = a; b-- > 0;) {  // larger in clusters, or as large and larger in entries
        ++Steps;
        uint16_t j = Active[b];
        const ItemType& large = Left.Types[j];
        uint64_t c = clusters - small.Clusters + large.Clusters;
        if (c > Room.Clusters) break;
        if (large.Entries < small.Entries || large.Count <= Taken[j]) continue;
        if (Holds(Room, c, entries - small.Entries + large.Entries)) return true;
      }
    }
    return false;
  }

  void Leaf(uint64_t clusters, uint64_t entries, int64_t weight) {
    Steps += 8;
    if (Room.Clusters - clusters > MostFree || !Maximal(clusters, entries) ||
        Dominated(clusters, entries)) {
      return;
    }
    Completion c{{}, {}, clusters};
    for (size_t a : Members) c.Set.Takes.emplace_back(Active[a], Taken[Active[a]]);
    Steps += Members.size();
    size_t checked = CheckedSlackCount(Slacks.size());
    for (size_t k = 0; k + 1 < checked; ++k) {
      const Slack& slack = Slacks[CheckedSlack(k, Slacks.size())];
      const PatternWeights& p = slack.Proof;
      int64_t w = &Room == &Left.First ? p.Weights.First : 0;
      for (auto [t, n] : c.Set.Takes) w += n * p.Weights.Type[t];
      Steps += c.Set.Takes.size();
      c.Short[k] = p.Heaviest - w;
      if (c.Short[k] > slack.Left) return;
    }
    c.Short[checked - 1] = Primary().Proof.Heaviest - weight;
    if (Out->size() == Cap) {
      Capped = true;
      return;
    }
    Out->push_back(std::move(c));
  }

  // Decides the items of Active[i] and on.
  void Walk(size_t i, uint64_t clusters, uint64_t entries, int64_t weight) {
    if (++Steps >= Limit || Capped) return;
    const Slack& first = Primary();
    uint64_t free = Room.Clusters - clusters;
    if (first.Proof.Heaviest - (weight + Ahead[free]) > first.Left) return;
    i = NextFitting(i, free);
    if (i == Active.size()) {
      if (first.Proof.Heaviest - weight <= first.Left) Leaf(clusters, entries, weight);
      return;
    }
    uint16_t t = Active[i];
    const ItemType& type = Left.Types[t];
    uint64_t most = type.Count - Taken[t];
    if (type.Clusters > 0) most = std::min<uint64_t>(most, free / type.Clusters);
    while (most > 0 &&
           !Holds(Room, clusters + most * type.Clusters, entries + most * type.Entries)) {
      --most;
    }
    bool member = Taken[t] > 0;  // the required item's type
    for (uint64_t k = most + 1; k-- > 0 && Steps < Limit && !Capped;) {
      if (!member && k > 0) Members.push_back(i);
      Taken[t] = static_cast<uint16_t>(Taken[t] + k);
      Walk(i + 1, clusters + k * type.Clusters, entries + k * type.Entries,
           weight + static_cast<int64_t>(k) * first.Proof.Weights.Type[t]);
      Taken[t] = static_cast<uint16_t>(Taken[t] - k);
      if (!member && k > 0) Members.pop_back();
    }
  }
};

struct Brancher {
  const Instance& Root;
  Master* Lp;
  StepBudget Budget;
  uint32_t Target;
  bool FewestFirst;  // branch on the item with the fewest sets, not the largest
  PartialPlan Partial;
  std::vector<Slack> Slacks;  // the root's first, then those of the nodes on the path
  std::vector<ItemBin> Plan;
  bool Stopped = false;
  bool Cut = false;
};

// The clusters the floppies left may leave free: their rooms' clusters less the items'.
uint64_t FreeClusters(const Brancher& b, uint32_t left) {
  const Instance& items = b.Partial.Left;
  uint64_t room = uint64_t{items.Later.Clusters} * left;
  if (FirstOpen(b.Root, b.Partial)) room -= items.Later.Clusters - items.First.Clusters;
  return room - static_cast<uint64_t>(ClusterTotal(items));
}

// The sets that complete the floppy of one item of type `t` (of floppy 1 when t is SIZE_MAX),
// at most `cap` of them: past it `capped` is set.
std::vector<Completion> CompletionsOf(Brancher& b, uint32_t left, size_t t,
                                      const std::vector<int64_t>& ahead,
                                      const std::vector<uint16_t>& active, size_t cap,
                                      bool* capped) {
  const Instance& items = b.Partial.Left;
  const FloppyRoom& room = t == SIZE_MAX ? items.First : items.Later;
  std::vector<Completion> out;
  Completer c{items,
              room,
              b.Slacks,
              ahead,
              active,
              FreeClusters(b, left),
              std::vector<uint16_t>(items.Types.size(), 0),
              &out,
              0,
              StepsLeft(b.Budget),
              cap};
  const TypeWeights& w = c.Primary().Proof.Weights;
  uint64_t clusters = 0, entries = 0;
  int64_t weight = t == SIZE_MAX ? w.First : 0;
  c.Required = t;
  if (t != SIZE_MAX) {
    c.Taken[t] = 1;
    c.Members.push_back(static_cast<size_t>(
        std::lower_bound(active.begin(), active.end(), static_cast<uint16_t>(t)) - active.begin()));
    clusters = items.Types[t].Clusters;
    entries = items.Types[t].Entries;
    weight = w.Type[t];
  }
  c.Walk(0, clusters, entries, weight);
  if (!Spend(&b.Budget, c.Steps)) b.Stopped = true;
  *capped = c.Capped;
  b.Cut = b.Cut || (c.Capped && cap == MaxBranches);
  return out;
}

// The sets for the next floppy to fill: floppy 1 while it is open, else the floppy of the item
// with the fewest sets (the largest among equals), which finds dead ends soonest; an item with
// none shows the node impossible. Least short of the heaviest first, then most clusters.
std::vector<Completion> Completions(Brancher& b, uint32_t left, bool* first) {
  const Instance& items = b.Partial.Left;
  *first = FirstOpen(b.Root, b.Partial);
  uint64_t work = 0;
  std::vector<int64_t> ahead = HeaviestByClusters(
      items, b.Slacks.back().Proof.Weights, (*first ? items.First : items.Later).Clusters, &work);
  if (!Spend(&b.Budget, work)) b.Stopped = true;
  std::vector<uint16_t> active;
  for (size_t t = 0; t < items.Types.size(); ++t) {
    if (items.Types[t].Count > 0) active.push_back(static_cast<uint16_t>(t));
  }
  std::vector<Completion> best;
  bool capped = false;
  if (*first) {
    best = CompletionsOf(b, left, SIZE_MAX, ahead, active, MaxBranches, &capped);
  } else {
    // An item with no set shows the node impossible, one with a single set is forced; else the
    // floppy of the largest item, or of the item with the fewest sets.
    size_t largest = SIZE_MAX, fewest = SIZE_MAX;
    for (size_t t = 0; t < items.Types.size() && !b.Stopped; ++t) {
      if (items.Types[t].Count == 0) continue;
      if (largest == SIZE_MAX) largest = t;
      size_t cap = !b.FewestFirst ? 1 : fewest == SIZE_MAX ? FewestCounted : fewest - 1;
      std::vector<Completion> sets = CompletionsOf(b, left, t, ahead, active, cap, &capped);
      if (capped) continue;
      if (sets.size() <= 1 || b.FewestFirst) {
        fewest = sets.size();
        best = std::move(sets);
        if (fewest <= 1) return best;
      }
    }
    if (fewest == SIZE_MAX)
      best = CompletionsOf(b, left, largest, ahead, active, MaxBranches, &capped);
  }
  size_t own = CheckedSlackCount(b.Slacks.size()) - 1;
  std::stable_sort(best.begin(), best.end(), [own](const Completion& x, const Completion& y) {
    return x.Short[own] != y.Short[own] ? x.Short[own] < y.Short[own] : x.Clusters > y.Clusters;
  });
  return best;
}

Verdict Node(Brancher& b, uint32_t depth);

// Fills the next floppy with `c` and goes on from there; undoes it unless a plan was found.
Verdict Branch(Brancher& b, const Completion& c, bool first, uint32_t depth) {
  PartialPlan saved = b.Partial;
  Verdict v = Verdict::Failed;
  if (FillFloppy(b.Root, &b.Partial, c.Set, first)) {
    size_t n = b.Slacks.size();
    for (size_t k = 0; k < CheckedSlackCount(n); ++k)
      b.Slacks[CheckedSlack(k, n)].Left -= c.Short[k];
    v = Node(b, depth + 1);
    for (size_t k = 0; k < CheckedSlackCount(n); ++k)
      b.Slacks[CheckedSlack(k, n)].Left += c.Short[k];
  }
  if (v != Verdict::Found) b.Partial = std::move(saved);
  return v;
}

// Solves the relaxation of the items left; false when it shows the target out of reach. Its
// weights join the slacks of the path.
bool Relax(Brancher& b, uint32_t left) {
  SetDemands(b.Lp, b.Partial.Left);
  PatternWeights proof;
  Generated g = GeneratePatterns(b.Partial.Left, b.Lp, left + 1, true, true, &b.Budget, &proof);
  if (g == Generated::Stopped) b.Stopped = true;
  if (g == Generated::Enough || g == Generated::Stopped) return false;
  b.Slacks.push_back({proof, static_cast<int64_t>(left) * proof.Heaviest - proof.Total});
  return true;
}

// Puts first the sets the relaxation uses, most used first: where the bound is tight, a plan
// is made of them.
void FollowRelaxation(const Brancher& b, std::vector<Completion>* sets) {
  std::map<std::vector<std::pair<uint16_t, uint16_t>>, double> used;
  std::vector<double> x = ColumnValues(*b.Lp);
  for (size_t k = 0; k < x.size(); ++k) {
    if (x[k] <= 1e-6) continue;
    std::vector<std::pair<uint16_t, uint16_t>> set;
    for (auto [t, n] : b.Lp->Columns[k].Set.Takes) {
      uint16_t items = std::min(n, b.Partial.Left.Types[t].Count);
      if (items > 0) set.emplace_back(t, items);
    }
    double& value = used[set];
    value = std::max(value, x[k]);
  }
  std::vector<double> value(sets->size(), 0.0);
  for (size_t i = 0; i < sets->size(); ++i) {
    auto it = used.find((*sets)[i].Set.Takes);
    if (it != used.end()) value[i] = it->second;
  }
  std::vector<size_t> order(sets->size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&value](size_t i, size_t j) { return value[i] > value[j]; });
  std::vector<Completion> sorted;
  for (size_t i : order) sorted.push_back(std::move((*sets)[i]));
  *sets = std::move(sorted);
}

Verdict Node(Brancher& b, uint32_t depth) {
  if (b.Stopped) return Verdict::Stopped;
  auto left = static_cast<uint32_t>(b.Target - b.Partial.Filled.size());
  std::vector<ItemBin> tail;
  uint64_t work = 0;
  if (FirstFitTypes(b.Partial.Left, left, &tail, &work)) {
    b.Plan = FinishPlan(b.Root, b.Partial, std::move(tail), b.Target);
    if (!b.Plan.empty()) return Verdict::Found;
  }
  if (!Spend(&b.Budget, work)) b.Stopped = true;
  if (b.Stopped) return Verdict::Stopped;
  if (left == 0) return Verdict::Failed;
  size_t slacks = b.Slacks.size();
  // Some item without a set under the weights proved above shows the node impossible before
  // its own relaxation is solved.
  if (depth > 0) {
    bool first = false;
    if (Completions(b, left, &first).empty()) return b.Stopped ? Verdict::Stopped : Verdict::Failed;
  }
  if (depth <= RelaxedDepth && !Relax(b, left)) {
    return b.Stopped ? Verdict::Stopped : Verdict::Failed;
  }
  bool first = false;
  std::vector<Completion> sets = Completions(b, left, &first);
  FollowRelaxation(b, &sets);
  Verdict v = Verdict::Failed;
  for (size_t i = 0; i < sets.size() && v == Verdict::Failed; ++i) {
    v = Branch(b, sets[i], first, depth);
  }
  b.Slacks.resize(slacks);
  return v == Verdict::Failed && b.Stopped ? Verdict::Stopped : v;
}

}  // namespace

void BranchForPlan(const Instance& instance, Master* master, uint32_t worse, BranchOrder order,
                   uint64_t budget, BranchOutcome* outcome) {
  outcome->Ran = true;
  outcome->Limit += budget;
  StepBudget steps{0, budget};
  bool fewest = order == BranchOrder::FewestFirst;
  // The fewest-first way starts from a master of its own: what another way left in the master
  // would steer its relaxations toward the same dead ends.
  Master fresh;
  if (fewest) StartMaster(&fresh, instance);
  Master* lp = fewest ? &fresh : master;
  outcome->End = SearchEnd::Limit;
  while (outcome->Bound < worse) {
    Brancher b{instance, lp, steps, outcome->Bound, fewest, StartPlan(instance),
               {},       {}, false, false};
    Verdict v = Node(b, 0);
    outcome->Steps += b.Budget.Steps - steps.Steps;
    steps = b.Budget;
    if (v == Verdict::Found) {
      outcome->Plan = std::move(b.Plan);
      outcome->Events.push_back(
          {SearchEventKind::Plan, static_cast<uint16_t>(outcome->Plan.size()), outcome->Steps});
      outcome->End = SearchEnd::Proved;
      break;
    }
    if (v == Verdict::Stopped || b.Cut) {
      outcome->End = b.Cut ? SearchEnd::Cut : SearchEnd::Limit;
      break;
    }
    ++outcome->Bound;
    outcome->Events.push_back(
        {SearchEventKind::Bound, static_cast<uint16_t>(outcome->Bound), outcome->Steps});
    outcome->End = SearchEnd::Proved;
  }
  SetDemands(master, instance);
}
