// The floppy-pattern relaxation of a run's items. A pattern is what one floppy can hold: so many
// items of each size, within the counts and the capacity. Covering every item with as few
// patterns as possible, patterns counted fractionally, is a linear program that no plan beats.
// It is solved by column generation over a small dense simplex in floating point, but the bound
// rests on integer arithmetic alone (PatternWeights), and the rounding's plans are made of whole
// patterns and first fit, item by item, so no floating-point error can make either one wrong.
#pragma once

#include <cstdint>
#include <vector>

#include "best/bounds.h"

// The default budget of steps for the relaxation and its rounding.
inline constexpr uint64_t DefaultPatternSteps = 1000000000;

// Integer weights for the items' sizes, one per size index, with the most that one floppy's items
// can weigh together. Each floppy of a plan weighs at most Heaviest and all of them together
// weigh Total, so every plan needs at least Total / Heaviest floppies, rounded up. The weights
// are the relaxation's dual values scaled and rounded down; any weights at all would be sound.
struct PatternWeights {
  std::vector<int64_t> Weight;  // at least 0
  int64_t Heaviest;             // the exact maximum over every pattern; 0 when every weight is
  int64_t Total;                // the items' weights added up
};

// Total / Heaviest rounded up; 0 when Heaviest is 0.
uint32_t WeightBound(const PatternWeights& weights);

struct PatternOutcome {
  uint32_t Bound;  // proved lower bound, WeightBound(Proof); 0 when none was found
  PatternWeights Proof;
  std::vector<ItemBin> Plan;  // the rounding's floppies, every item on one, fewer than `worse`;
                              // empty when the rounding found no such plan
  uint64_t Steps;             // steps taken, at most the budget
};

// Solves the relaxation within `budget` steps, stopping once its bound reaches `enough`. Then,
// while the best plan found has more floppies than the bound and fewer would beat `worse`, rounds
// it: takes whole the patterns the relaxation uses at least once (or else its largest one), solves
// again for the items left, and tries first fit decreasing on them at each stage. A step is one
// cell of a dynamic program or of the simplex's matrix, so the same items always end the same way.
// REQUIRES: capacity >= 1, every size at most capacity.
PatternOutcome SolvePatterns(const ItemSet& items, uint16_t capacity, uint32_t enough,
                             uint32_t worse, uint64_t budget);

// The heaviest pattern of `distinct` sizes with counts under `weight`: exact, by dynamic
// programming. Sets `pattern` (items of each size index) and adds its cells to `work`. Sizes of
// 0 are left out of patterns.
int64_t HeaviestPattern(const uint16_t* size, const uint16_t* count, size_t distinct,
                        uint16_t capacity, const int64_t* weight, std::vector<uint16_t>* pattern,
                        uint64_t* work);
