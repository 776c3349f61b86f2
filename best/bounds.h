// Lower bounds on the floppies a set of files needs. The files are taken as a multiset of cluster
// counts, largest first; the initial files join it as one more item of Capacity - FirstCapacity
// clusters. Every floppy holds Capacity clusters once that item is counted, so the floppies are
// interchangeable and whichever one holds the item can be called floppy 1: the item set needs
// exactly as many floppies as the run does, and every bound of plain bin packing on it holds.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "arrays/counted_array.h"
#include "optimizer/packing.h"

// Distinct sizes in strictly decreasing order with how many items have each; no count is 0.
struct ItemSet {
  std::vector<uint16_t> Size;
  std::vector<uint16_t> Count;
};

// What one floppy holds: (size index, items) pairs of an ItemSet, no index twice.
struct ItemBin {
  std::vector<std::pair<uint16_t, uint16_t>> Takes;
  friend bool operator==(const ItemBin&, const ItemBin&) = default;
};

// The files of `sizes` and, when FirstCapacity < Capacity, the initial files' item.
// REQUIRES: FirstCapacity <= Capacity, every size at most Capacity.
ItemSet RunItems(const PackingProblem& p, const CountedArray* sizes);

// The clusters of all items of the set.
int64_t ItemTotal(const ItemSet& items);

// The total clusters over the capacity, rounded up. REQUIRES: capacity >= 1.
uint32_t ClusterBound(const ItemSet& items, uint16_t capacity);

// The large-item bound of Martello and Toth (L2): for each threshold K up to half the capacity,
// the items above Capacity - K each need a floppy of their own, the items above half the capacity
// each need one more, and the items from K to half the capacity fill what room the latter leave
// before they need floppies of their own. Never below ClusterBound. Linear in the set's sizes.
// REQUIRES: capacity >= 1, every size at most capacity.
uint32_t LargeItemBound(const ItemSet& items, uint16_t capacity);
// The same over `distinct` sizes in strictly decreasing order whose counts may be 0, as the search
// holds what remains of its items.
uint32_t LargeItemBound(const uint16_t* size, const uint16_t* count, size_t distinct,
                        uint16_t capacity);
