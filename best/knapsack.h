// The heaviest set of items that one floppy holds, under integer weights given to the item types:
// exact, by dynamic programming, in integers only, so that a bound resting on it rests on no
// floating point. A floppy's sets are those of its root directory (its clusters and its entries
// both within the room: a knapsack of two constraints, or of the clusters alone when no root
// limit is known) and, where a folder is allowed, those of one folder (one constraint: the
// folder weights of the medium); the heaviest set is the heavier of the two knapsacks.
#pragma once

#include <cstdint>
#include <vector>

#include "best/instance.h"

// Weights of the item types and of floppy 1's initial files, each at least 0.
struct TypeWeights {
  std::vector<int64_t> Type;
  int64_t First = 0;
};

struct HeaviestSet {
  int64_t Weight = 0;  // of the set, with TypeWeights.First for a set of floppy 1
  ItemBin Set;         // its items, type indices increasing
};

struct HeaviestSets {
  HeaviestSet Later;  // the heaviest over the sets that fit a later floppy
  HeaviestSet First;  // the same for floppy 1, when it differs (else as Later)
  // The heaviest of both: no floppy of any plan weighs more.
  int64_t Heaviest() const { return Later.Weight > First.Weight ? Later.Weight : First.Weight; }
};

// The heaviest sets of the instance's items, each type within its count, under `weights`. Types
// of weight 0 are left out of the sets. Adds the cells of its tables to `work`.
HeaviestSets FindHeaviest(const Instance& instance, const TypeWeights& weights, uint64_t* work);

// Cells FindHeaviest would fill for these weights, before it fills them.
uint64_t HeaviestCells(const Instance& instance, const TypeWeights& weights);

// For every number of clusters c up to `clusters`, the heaviest weight of items within c
// clusters, entries left out: no set that fits c clusters of any room weighs more. Adds its
// cells to `work`.
std::vector<int64_t> HeaviestByClusters(const Instance& instance, const TypeWeights& weights,
                                        uint64_t clusters, uint64_t* work);
