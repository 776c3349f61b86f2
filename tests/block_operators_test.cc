// The rearrangements of the three block operators, against their definitions: the block move as
// "cut the block out, insert it so that it starts at b", exhaustively over small Orderings, and
// the worked examples of all three.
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

struct OperatorCase {
  enum { Move, Swap, Reverse } Op;
  uint16_t A, B, Len;  // B unused by the reversal
  std::vector<uint16_t> Expected;
};

TEST(BlockOperators, WorkedExamplesOnSixPositions) {
  const OperatorCase cases[] = {
      {OperatorCase::Move, 2, 3, 2, {1, 4, 2, 3, 5, 6}},
      {OperatorCase::Move, 4, 1, 2, {4, 5, 1, 2, 3, 6}},
      {OperatorCase::Move, 1, 5, 1, {2, 3, 4, 5, 1, 6}},
      {OperatorCase::Move, 5, 1, 1, {5, 1, 2, 3, 4, 6}},
      {OperatorCase::Swap, 1, 4, 2, {4, 5, 3, 1, 2, 6}},
      {OperatorCase::Swap, 6, 1, 1, {6, 2, 3, 4, 5, 1}},
      {OperatorCase::Reverse, 2, 0, 4, {1, 5, 4, 3, 2, 6}},
      {OperatorCase::Reverse, 5, 0, 2, {1, 2, 3, 4, 6, 5}},
  };
  for (const OperatorCase& k : cases) {
    Ordering* c = IdentityOrdering(6);
    uint16_t scratch[6];
    switch (k.Op) {
      case OperatorCase::Move:
        MoveBlock(c, k.A, k.Len, k.B, scratch);
        break;
      case OperatorCase::Swap:
        SwapBlocks(c, k.A, k.B, k.Len, scratch);
        break;
      case OperatorCase::Reverse:
        ReverseBlock(c, k.A, k.Len, scratch);
        break;
    }
    EXPECT_EQ(WordElements(c), k.Expected)
        << "operator " << k.Op << " a=" << k.A << " b=" << k.B << " len=" << k.Len;
    FreeArray(c);
  }
}

}  // namespace
