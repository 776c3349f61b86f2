// The index sort: ranks a numeric CountedArray without moving its values, by a recursive
// quicksort with a middle pivot over an Ordering of its positions. Not stable: among equal values
// the order is exactly what these steps give, and the generation loop's choice among equal scores
// follows from it.
#pragma once

#include <cstdint>

#include "arrays/counted_array.h"

// Whether element x of a is strictly smaller than element y, at the kind's width and signedness.
using LessFunction = bool (*)(uint16_t x, uint16_t y, const CountedArray* a);

bool LessInt(uint16_t x, uint16_t y, const CountedArray* a);
bool LessWord(uint16_t x, uint16_t y, const CountedArray* a);
bool LessLong(uint16_t x, uint16_t y, const CountedArray* a);

// Indexed by ArrayKind; PointerKind has no entry.
inline constexpr LessFunction LessTable[3] = {LessInt, LessWord, LessLong};

// Returns a new Ordering of a's positions along which a's values ascend, owned by the caller. An
// array of Count 0 gives the empty Ordering. A PointerKind array ends the run with run-time error
// 201 before anything is allocated. `a` is only read.
Ordering* SortIndex(const CountedArray* a);

// Rearranges entries l..r of idx in place. REQUIRES: 1 <= l <= r <= Count of idx.
void QuickSortIndex(uint16_t l, uint16_t r, LessFunction less, const CountedArray* a,
                    Ordering* idx);
