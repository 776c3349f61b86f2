// The lower bounds of floppack-best: hand-made instances whose bounds are worked out in the
// comments, the initial files' item on floppy 1, and the large-item bound against a direct
// evaluation of its definition over every threshold.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "best/bounds.h"
#include "gtest/gtest.h"
#include "optimizer/packing.h"
#include "tests/test_support.h"

namespace {

ItemSet Items(const std::vector<uint16_t>& sizes, uint16_t capacity, uint16_t firstCapacity) {
  PackingProblem p;
  SetProblem(&p, firstCapacity, capacity, 0);
  CountedArray* a = NewWordArray(sizes);
  ItemSet items = RunItems(p, a);
  FreeArray(a);
  return items;
}

// The bound by its definition: every threshold K from 0 to half the capacity, every item looked
// at for each.
uint32_t DirectLargeItemBound(const std::vector<uint16_t>& sizes, uint16_t capacity) {
  int64_t c = capacity, best = 0;
  for (int64_t k = 0; 2 * k <= c; ++k) {
    int64_t n1 = 0, n2 = 0, sum2 = 0, sum3 = 0;
    for (int64_t s : sizes) {
      if (s > c - k) {
        ++n1;
      } else if (2 * s > c) {
        ++n2;
        sum2 += s;
      } else if (s >= k) {
        sum3 += s;
      }
    }
    int64_t rest = sum3 - (n2 * c - sum2);
    best = std::max(best, n1 + n2 + (rest > 0 ? (rest + c - 1) / c : 0));
  }
  return static_cast<uint32_t>(best);
}

struct BoundCase {
  const char* About;
  std::vector<uint16_t> Sizes;
  uint16_t Capacity;
  uint16_t FirstCapacity;
  uint32_t Clusters;
  uint32_t LargeItems;
};

const BoundCase BoundCases[] = {
    {"no files, no initial files", {}, 10, 10, 0, 0},
    {"one file", {4}, 10, 10, 1, 1},
    // 18 clusters fit two floppies, but no two files of 6 share one.
    {"three files above half a floppy", {6, 6, 6}, 10, 10, 2, 3},
    // Exactly half a floppy: two share one.
    {"files of exactly half a floppy", {5, 5, 5, 5}, 10, 10, 2, 2},
    // 9 clusters; the item of 5 - 2 = 3 makes 9 and three items above half of 5.
    {"initial files leave room for no file", {3, 3}, 5, 2, 2, 3},
    // Floppy 1 full: its item of 9 clusters stands alone, and so does the file of 8.
    {"initial files fill floppy 1", {8, 1}, 9, 0, 2, 2},
    // 7 + 7 + 3 x 3 = 23 clusters: 3 floppies; the large files leave 3 + 3 for the 9 of the
    // small ones, so a third floppy takes the rest: still 3.
    {"small files fill what large ones leave", {7, 7, 3, 3, 3}, 10, 10, 3, 3},
    // 4 x 6 + 4 x 4 = 40 clusters: 4 floppies. K = 4: the four 6s each need a floppy with
    // room 4, which the four 4s fill exactly: 4.
    {"large and small pair exactly", {6, 6, 6, 6, 4, 4, 4, 4}, 10, 10, 4, 4},
    // K = 4: the 7s are above 10 - 4 and take floppies of their own (3); the 4s (16 clusters)
    // need 2 more: 5, while the clusters give ceil(37 / 10) = 4.
    {"threshold above zero counts", {7, 7, 7, 4, 4, 4, 4}, 10, 10, 4, 5},
};

TEST(BestBounds, HandMadeInstances) {
  for (const BoundCase& c : BoundCases) {
    SCOPED_TRACE(c.About);
    ItemSet items = Items(c.Sizes, c.Capacity, c.FirstCapacity);
    EXPECT_EQ(ClusterBound(items, c.Capacity), c.Clusters);
    EXPECT_EQ(LargeItemBound(items, c.Capacity), c.LargeItems);
  }
}

TEST(BestBounds, InitialFilesBecomeOneItem) {
  ItemSet items = Items({3, 7, 3}, 10, 6);  // the initial files take 4 clusters
  EXPECT_EQ(items.Size, (std::vector<uint16_t>{7, 4, 3}));
  EXPECT_EQ(items.Count, (std::vector<uint16_t>{1, 1, 2}));
  EXPECT_EQ(ItemTotal(items), 17);

  ItemSet none = Items({3, 7, 3}, 10, 10);  // no initial files: no item
  EXPECT_EQ(ItemTotal(none), 13);
}

TEST(BestBounds, LargeItemBoundMatchesItsDefinition) {
  SeededDraws draws{12345};
  auto next = [&draws](uint32_t n) { return draws.Next(n); };
  for (int round = 0; round < 400; ++round) {
    auto capacity = static_cast<uint16_t>(2 + next(60));
    std::vector<uint16_t> sizes(next(25));
    for (uint16_t& s : sizes) s = static_cast<uint16_t>(1 + next(capacity));
    SCOPED_TRACE(testing::Message() << "round " << round << ", capacity " << capacity);
    ItemSet items = Items(sizes, capacity, capacity);
    uint32_t direct = DirectLargeItemBound(sizes, capacity);
    EXPECT_EQ(LargeItemBound(items, capacity), direct);
    EXPECT_GE(direct, ClusterBound(items, capacity));
  }
}

TEST(BestBounds, ZeroCountsAreSkipped) {
  // What remains of a search: the 6s are placed already.
  const uint16_t size[] = {6, 5, 3};
  const uint16_t count[] = {0, 3, 1};
  EXPECT_EQ(LargeItemBound(size, count, 3, 9), 3u);   // three 5s of 9: no two share
  EXPECT_EQ(LargeItemBound(size, count, 3, 11), 2u);  // 18 clusters, two 5s share
}

}  // namespace
