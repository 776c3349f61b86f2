// The rearrangements of the three block operators, against their definitions: the block move as
// "cut the block out, insert it so that it starts at b", exhaustively over small Orderings, and
// all three in both directions, at the ends and on two positions.
#include <cstdint>
#include <vector>

#include "arrays/counted_array.h"
#include "gtest/gtest.h"
#include "optimizer/variation.h"
#include "tests/test_support.h"

namespace {

// R is the Ordering without the block; the result is R[1..b-1], the block, R[b..n-len].
std::vector<uint16_t> MovedByDefinition(const std::vector<uint16_t>& c, uint16_t a, uint16_t len,
                                        uint16_t b) {
  std::vector<uint16_t> block(c.begin() + (a - 1), c.begin() + (a - 1 + len));
  std::vector<uint16_t> rest(c.begin(), c.begin() + (a - 1));
  rest.insert(rest.end(), c.begin() + (a - 1 + len), c.end());
  std::vector<uint16_t> result(rest.begin(), rest.begin() + (b - 1));
  result.insert(result.end(), block.begin(), block.end());
  result.insert(result.end(), rest.begin() + (b - 1), rest.end());
  return result;
}

TEST(MoveBlock, EqualsItsDefinitionForEveryBlockAndStartUpToTenPositions) {
  for (uint16_t n = 2; n <= 10; ++n) {
    std::vector<uint16_t> identity;
    for (uint16_t i = 1; i <= n; ++i) identity.push_back(static_cast<uint16_t>(i * 7 % 11 + 100));
    std::vector<uint16_t> scratch(n, 0xDEAD);
    for (uint16_t a = 1; a <= n - 1; ++a) {
      for (uint16_t len = 1; a + len <= n; ++len) {
        for (uint16_t b = 1; b <= n - len; ++b) {
          if (b == a) continue;
          Ordering* c = NewWordArray(identity);
          MoveBlock(c, a, len, b, scratch.data());
          EXPECT_EQ(WordElements(c), MovedByDefinition(identity, a, len, b))
              << "n=" << n << " a=" << a << " len=" << len << " b=" << b;
          EXPECT_EQ(Words(c)[0], n) << "the count stays";
          FreeArray(c);
        }
      }
    }
  }
}

TEST(BlockOperators, MoveSwapAndReverseRearrangeTheirBlocks) {
  struct Case {
    const char* what;
    std::vector<uint16_t> before;
    char op;  // 'm' move (a, len, b), 's' swap (a, b, len), 'r' reverse (a, len)
    uint16_t x, y, z;
    std::vector<uint16_t> after;
  };
  const std::vector<uint16_t> six = {1, 2, 3, 4, 5, 6};
  const Case cases[] = {
      {"move right", six, 'm', 2, 2, 3, {1, 4, 2, 3, 5, 6}},
      {"move left", six, 'm', 4, 2, 1, {4, 5, 1, 2, 3, 6}},
      {"move to the end", six, 'm', 1, 1, 5, {2, 3, 4, 5, 1, 6}},
      {"move to the start", six, 'm', 5, 1, 1, {5, 1, 2, 3, 4, 6}},
      {"swap", six, 's', 1, 4, 2, {4, 5, 3, 1, 2, 6}},
      {"swap backwards", six, 's', 5, 2, 2, {1, 5, 6, 4, 2, 3}},
      {"swap of the ends", six, 's', 6, 1, 1, {6, 2, 3, 4, 5, 1}},
      {"reverse", six, 'r', 2, 4, 0, {1, 5, 4, 3, 2, 6}},
      {"reverse to the end", six, 'r', 4, 3, 0, {1, 2, 3, 6, 5, 4}},
      {"reverse of the last two", six, 'r', 5, 2, 0, {1, 2, 3, 4, 6, 5}},
      {"swap of two", {1, 2}, 's', 1, 2, 1, {2, 1}},
      {"reverse of two", {1, 2}, 'r', 1, 2, 0, {2, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Ordering* o = NewWordArray(c.before);
    std::vector<uint16_t> scratch(c.before.size());
    if (c.op == 'm') MoveBlock(o, c.x, c.y, c.z, scratch.data());
    if (c.op == 's') SwapBlocks(o, c.x, c.y, c.z, scratch.data());
    if (c.op == 'r') ReverseBlock(o, c.x, c.y, scratch.data());
    EXPECT_EQ(WordElements(o), c.after);
    FreeArray(o);
  }
}

}  // namespace
