// floppack-best: floppack's run with a planner that proves what it finds. After floppack's start-up
// it takes first fit decreasing, floppack's own optimizer (run silently from the same seed) and
// minimum bin slack as candidates, computes the lower bounds, solves the pattern relaxation and
// dives on it for plans, branches where its bound rounded up is not enough, searches for plans of
// fewer floppies, writes what it found and proved, and reports the best Ordering under the title
// "best" against the best bound it proved, so that the report's "optimal is" holds.
#pragma once

#include <cstdint>

#include "arrays/counted_array.h"
#include "best/engine.h"
#include "best/search.h"
#include "optimizer/packing.h"
#include "platform/platform.h"

// The deterministic work budgets of a plan.
struct BestBudget {
  EngineBudget Engine;
  uint64_t SearchSteps = DefaultSearchSteps;  // the search
  uint32_t KnownBound = 0;  // a lower bound proved elsewhere, such as by a solver library
};

// The default budgets, each `effort` times over. REQUIRES: 1 <= effort <= MaxEffort.
inline constexpr uint32_t MaxEffort = 1000000;
BestBudget EffortBudget(uint32_t effort);

struct BestResult {
  uint32_t ClusterBound;    // the items' clusters over a floppy's, with the initial files
  uint32_t LargeItemBound;  // Martello and Toth's L2 over the same items
  uint16_t FirstFit;        // floppies of first fit decreasing
  uint16_t Optimizer;       // floppies of floppack's optimizer
  uint16_t MinimumSlack;    // floppies of minimum bin slack, the better variant
  bool Patterns;            // the pattern relaxation ran: the bounds were below the candidates
  uint32_t PatternBound;    // its proved bound, when it ran
  uint16_t Rounded;         // floppies of its rounding's plan; 0 when it found none better
  BranchOutcome Branching;  // the branching, when it ran
  SearchOutcome Search;
  Ordering* Best;     // the best Ordering found; owned by the caller (FreeArray)
  uint16_t Floppies;  // CountFloppies of Best: never more than any candidate
  uint32_t Bound;     // the best lower bound proved, at least 1; at most Floppies
};

// Plans `sizes` onto the floppies of `p`: first fit decreasing, then Evolve with floppack's
// settings (5, 50, 250, not verbose), drawing from the run's Random as it stands, then minimum
// bin slack; where the bounds stay below the best of them, the pattern relaxation and its
// rounding, then the branching where they still leave a gap; then the search.
// p.OptimalFloppies is the bound Evolve stops at, as in floppack.
// REQUIRES: every size at most p.Capacity, p.FirstCapacity <= p.Capacity.
BestResult PlanBest(const PackingProblem& p, const CountedArray* sizes, const BestBudget& budget);

// The Log lines between the summary line and the report, each followed by a check of the Log.
void WriteBestLines(TextFile* log, const BestResult& result);

// The program: --help, --version, or a whole run. Never returns.
[[noreturn]] void BestMain(int argc, char** argv);
