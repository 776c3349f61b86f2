#include "arrays/index_sort.h"

#include <vector>

#include "gtest/gtest.h"
#include "tests/test_support.h"

namespace {

std::vector<uint16_t> Ranking(const CountedArray* a) {
  Ordering* idx = SortIndex(a);
  std::vector<uint16_t> result(Words(idx) + 1, Words(idx) + 1 + ArrayCount(idx));
  FreeArray(idx);
  return result;
}

TEST(IndexSort, LongCasesGiveTheExactOrderAmongEqualValues) {
  struct Case {
    std::vector<int32_t> values;
    std::vector<uint16_t> ranking;
  };
  const Case cases[] = {
      {{7}, {1}},
      {{1, 2, 3, 4, 5}, {1, 2, 3, 4, 5}},
      {{5, 4, 3, 2, 1}, {5, 4, 3, 2, 1}},
      {{9, 9, 9, 9, 9}, {4, 5, 3, 1, 2}},
      {{9, 9}, {2, 1}},
      {{30, 10, 20, 10, 30}, {2, 4, 3, 5, 1}},
      {{-1, 5, -3}, {3, 1, 2}},
      {{500000, 900000, 700000, 900000, 300000, 800000}, {5, 1, 3, 6, 2, 4}},
      {{}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.values));
    CountedArray* a = NewLongArray(c.values);
    EXPECT_EQ(Ranking(a), c.ranking);
    FreeArray(a);
  }
}

TEST(IndexSort, SignednessFollowsTheKind) {
  CountedArray* word = NewWordArray({65535, 1}, WordKind);
  CountedArray* integer = NewWordArray({65535, 1}, IntKind);
  EXPECT_EQ(Ranking(word), (std::vector<uint16_t>{2, 1}));     // 65535 above 1
  EXPECT_EQ(Ranking(integer), (std::vector<uint16_t>{1, 2}));  // -1 below 1
  FreeArray(word);
  FreeArray(integer);
}

TEST(IndexSort, ValuesAreUnchangedAndEveryRankingSorts) {
  // A pseudo-random sweep: the result is a permutation along which the values ascend.
  uint32_t state = 12345;
  for (int round = 0; round < 200; ++round) {
    uint16_t n = static_cast<uint16_t>(1 + round % 60);
    std::vector<int32_t> values(n);
    for (int32_t& v : values) {
      state = state * 1103515245u + 12345u;
      v = static_cast<int32_t>(state >> 20) % 7 - 3;  // many equal values
    }
    CountedArray* a = NewLongArray(values);
    std::vector<uint16_t> r = Ranking(a);
    ASSERT_EQ(r.size(), n);
    std::vector<bool> seen(n + 1, false);
    for (size_t i = 0; i < n; ++i) {
      ASSERT_GE(r[i], 1);
      ASSERT_LE(r[i], n);
      EXPECT_FALSE(seen[r[i]]);
      seen[r[i]] = true;
      if (i > 0) {
        EXPECT_LE(values[r[i - 1] - 1], values[r[i] - 1]);
      }
    }
    for (uint16_t i = 0; i < n; ++i) EXPECT_EQ(Longs(a)[i + 1], values[i]);
    FreeArray(a);
  }
}

TEST(IndexSort, LargestWordArraySorts) {
  CountedArray* a = NewArray(WordKind, 32757);
  for (uint32_t i = 1; i <= 32757; ++i) Words(a)[i] = static_cast<uint16_t>(32758 - i);
  std::vector<uint16_t> r = Ranking(a);
  EXPECT_EQ(r.front(), 32757);
  EXPECT_EQ(r.back(), 1);
  FreeArray(a);
}

TEST(IndexSort, ComparisonsAreStrict) {
  CountedArray* a = NewLongArray({4, 4, -2});
  EXPECT_FALSE(LessLong(1, 2, a));
  EXPECT_TRUE(LessLong(3, 1, a));
  FreeArray(a);
}

using IndexSortDeathTest = testing::Test;

TEST(IndexSortDeathTest, PointerKindCannotBeSorted) {
  CountedArray* p = NewArray(PointerKind, 2);
  EXPECT_EXIT(SortIndex(p), testing::ExitedWithCode(201), "floppack: an array of kind 3 cannot");
  FreeArray(p);
}

}  // namespace
