// Branch and price where the relaxation's bound rounded up is not enough: it decides whether a
// plan of a target number of floppies exists. A node is a set of floppies filled so far; its
// bound is the relaxation of the items left, solved by column generation and proved in integers
// as at the root (best/patterns.h). It branches on the floppy of the largest item left (floppy 1
// first while it differs): one branch for each set of items left that completes that floppy and
// leaves no other item left room beside it. A branch is skipped at once where the node's proof
// shows it cannot be: the weights of the items left that the set does not take, over the
// heaviest floppy, need more floppies than the target leaves. Every plan puts the largest item
// somewhere, and its floppy can always take more items until none fits, so a target for which
// every branch fails has no plan; the bound then rises by one, proved.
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
