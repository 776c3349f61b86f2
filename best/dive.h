// Plans from the pattern relaxation, by diving: take whole a pattern the relaxation uses (every
// copy it uses whole, or else the one it uses most), solve the relaxation again for the items
// left, and go on until every item is on a floppy or the bound of what is left shows that the
// target cannot be met. Where a path fails, the next patterns in line are tried too, a few on
// each path (limited discrepancy), each after the ones before it are ruled out on that path. At
// every node first fit decreasing tries to finish the plan at once, and where few floppies are
// left the branching (best/branch.h) finishes it exactly or shows that it cannot be. The dive
// holds the master's exchange columns at 0, so that a pattern the relaxation uses is one that
// holds what it says. The plans are made of whole sets of the instance's rooms, item by item, so
// no floating-point value can make one wrong.
#pragma once

#include <cstdint>
#include <vector>

#include "best/instance.h"
#include "best/master.h"
#include "best/steps.h"

struct DiveSettings {
  uint32_t Discrepancies = 3;       // patterns taken other than the first in line, on one path
  uint32_t Depth = UINT32_MAX;      // the levels where they may be taken
  uint32_t ExactBelow = 20;         // floppies left at which the branching finishes the dive
  uint64_t ExactSteps = 100000000;  // the most steps it takes there
};

// Looks for a plan of at most `target` floppies; on success sets `plan` (PlanHolds for the
// instance). `master` was started for the instance's types, its demands the instance's; it keeps
// what it learns, and its demands end at the instance's.
bool DiveForPlan(const Instance& instance, Master* master, uint32_t target,
                 const DiveSettings& settings, StepBudget* budget, std::vector<ItemBin>* plan);
