// Branch and price where the relaxation's bound rounded up is not enough: it decides whether a
// plan of a target number of floppies exists. A node is a set of floppies filled so far; its
// bound is the relaxation of the items left, solved by column generation and proved in integers
// as at the root (best/patterns.h). It branches on the floppy of one item left (floppy 1 first
// while it differs): one branch for each set of items left that completes that floppy, leaves no
// other item left room beside it, and holds no item that an item left outside, at least as large
// in clusters and entries, could replace. A set is tried only where every proof on the path (the
// root's and the last nodes') allows it: the target's floppies could weigh the heaviest floppy
// each, so together they may fall short of it by the floppies' total less the items' weight, and
// no more. Every plan puts the item somewhere, its floppy can take items until none fits and
// trade a small item for a larger one left outside, and every plan of the target keeps to the
// proofs: so a target for which every branch fails has no plan, and the bound rises by one,
// proved.
#pragma once

#include <cstdint>
#include <vector>

#include "best/instance.h"
#include "best/master.h"
#include "best/search.h"
#include "best/steps.h"

// The default budget of steps for the branching.
inline constexpr uint64_t DefaultBranchSteps = 7500000000;

struct BranchOutcome {
  bool Ran = false;
  std::vector<ItemBin> Plan;  // the best plan it found, fewer floppies than `worse`; or empty
  uint32_t Bound = 0;         // the best lower bound it proved
  SearchEnd End = SearchEnd::Proved;  // Proved: the plan meets the bound; Limit, Cut: it ran out
  uint64_t Steps = 0;
  std::vector<SearchEvent> Events;  // bounds raised and plans found, in order
  uint64_t Limit = 0;               // the budgets it was given
};

// The item whose floppy a node fills: the largest (after one with a single set), which finds
// plans soonest, or the one with the fewest sets, which shows targets impossible soonest.
enum class BranchOrder : uint8_t { LargestFirst, FewestFirst };

// Goes on with `outcome` (its Bound proved, at least 1) for `budget` more steps: tries each
// target from the bound up while it shows each one impossible, until a plan of the target is
// found or the target reaches `worse` (a plan of that many is known). `master` was started for
// the instance's types; the fewest-first way solves in a master of its own.
void BranchForPlan(const Instance& instance, Master* master, uint32_t worse, BranchOrder order,
                   uint64_t budget, BranchOutcome* outcome);
