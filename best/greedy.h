// Plans made greedily over an instance's types: first fit decreasing, and minimum bin slack,
// which fills one floppy at a time with the set of items left that leaves it the fewest free
// clusters. Every floppy keeps its clusters and entries and asks the medium's rule (Holds)
// whether an item still fits: bin 0 is floppy 1, in its own room.
#pragma once

#include <cstdint>
#include <vector>

#include "best/instance.h"
#include "best/steps.h"

// First fit decreasing: items in the types' order, each onto the first bin where it fits, into
// at most `most` bins; on success appends them to `bins` (none when there are no items). Adds
// the bins it looks at to `work`.
bool FirstFitTypes(const Instance& instance, uint32_t most, std::vector<ItemBin>* bins,
                   uint64_t* work);

// Worst fit decreasing into `count` bins: items in the types' order, each onto the bin with the
// most free clusters that holds it, so that where the root's entries bind no floppy is filled with
// large files while the small ones are left for too few. On success appends the bins to `bins`,
// the empty ones left out (bin 0, floppy 1, kept where its room differs). Adds the bins it looks
// at to `work`.
bool WorstFitTypes(const Instance& instance, uint32_t count, std::vector<ItemBin>* bins,
                   uint64_t* work);

// Minimum bin slack: floppy 1 first, then one later floppy after another, each given the set of
// the items left with the most clusters that fits it, searched exactly within `perBin` steps
// (past them, the best set found). With `largestFirst` the largest item left always goes onto
// the floppy being filled (the variant that keeps large items from being left to the end). Where
// the budget runs out, first fit decreasing places the items left. Sets `bins` to the plan.
void MinimumSlack(const Instance& instance, bool largestFirst, uint64_t perBin, StepBudget* budget,
                  std::vector<ItemBin>* bins);
