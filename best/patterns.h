// The floppy-pattern relaxation of an instance. A pattern is what one floppy can hold; covering
// every item with as few patterns as possible, patterns counted fractionally, is a linear program
// that no plan beats. It is solved by column generation: the restricted master by COIN-OR CLP
// (best/master.h), new patterns by the exact knapsack (best/knapsack.h) at dual values smoothed
// toward those of the best bound so far, which keeps the duals from swinging and lets the
// generation converge on hundreds of distinct sizes. Every round's duals, rounded down into
// integer weights, give a bound of their own (Farley's): the items' weight over the heaviest
// pattern's. The bound rests on that integer arithmetic alone, so no floating-point error can
// make it wrong, and it proves early what the relaxation would only show at its optimum.
#pragma once

#include <cstdint>
#include <vector>

#include "best/instance.h"
#include "best/knapsack.h"
#include "best/master.h"
#include "best/steps.h"

// Integer weights for the item types and floppy 1, with the most that one floppy can weigh.
// Each floppy of a plan weighs at most Heaviest and all of them together weigh Total, so every
// plan needs at least Total / Heaviest floppies, rounded up. Any weights of at least 0 are sound.
struct PatternWeights {
  TypeWeights Weights;
  int64_t Heaviest = 0;  // the exact maximum over every pattern; 0 when every weight is
  int64_t Total = 0;     // the items' weights added up, floppy 1's included while it differs
};

// Total / Heaviest rounded up; 0 when Heaviest is 0.
uint32_t WeightBound(const PatternWeights& weights);

// The weights of `weights` for `instance`, their Total and their exact Heaviest (which also
// names the heaviest patterns, in `sets` when not null). Adds its cells to `work`.
PatternWeights ProveWeights(const Instance& instance, TypeWeights weights, HeaviestSets* sets,
                            uint64_t* work);

enum class Generated : uint8_t {
  Optimal,    // no pattern prices out: the master's value is the relaxation's
  Enough,     // the bound reached `enough`
  Converged,  // the bound is the master's value rounded up: no better bound is left to prove
  Stopped,    // the steps ran out
};

// Column generation on `master` (started for the instance's types, its demands those of
// `instance`) until one of the ends above. `proof` keeps the best weights found, over the types.
// `dual`: the demands changed since the master was last solved.
// `toOptimum`: go on past Converged, for a master solution that guides plans.
Generated GeneratePatterns(const Instance& instance, Master* master, uint32_t enough, bool dual,
                           bool toOptimum, StepBudget* budget, PatternWeights* proof);
