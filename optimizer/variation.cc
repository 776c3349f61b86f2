#include "optimizer/variation.h"

#include <cstring>

#include "optimizer/random.h"
#include "platform/platform.h"

namespace {

// Elements first..first+count-1 of an Ordering, in place.
uint16_t* At(Ordering* c, uint16_t first) { return Words(c) + first; }

void Copy(uint16_t* to, const uint16_t* from, uint32_t count) {
  std::memmove(to, from, static_cast<size_t>(count) * sizeof(uint16_t));
}

void BlockMove(Ordering* c, uint16_t n, uint16_t* scratch) {
  uint16_t a = static_cast<uint16_t>(Random(static_cast<uint16_t>(n - 1)) + 1);
  uint16_t len = BlockLength(static_cast<uint16_t>(n - a));
  uint16_t starts = static_cast<uint16_t>(n - len);
  if (starts == 1) return;  // the block covers 1..n-1: no other start exists
  uint16_t b;
  do {
    b = static_cast<uint16_t>(Random(starts) + 1);
  } while (b == a);
  MoveBlock(c, a, len, b, scratch);
}

void BlockSwap(Ordering* c, uint16_t n, uint16_t* scratch) {
  uint16_t a = static_cast<uint16_t>(Random(n) + 1);
  uint16_t b;
  do {
    b = static_cast<uint16_t>(Random(n) + 1);
  } while (b == a);
  uint16_t distance = a > b ? static_cast<uint16_t>(a - b) : static_cast<uint16_t>(b - a);
  uint16_t len = BlockLength(MinWord(distance, static_cast<uint16_t>(n - MaxWord(a, b) + 1)));
  SwapBlocks(c, a, b, len, scratch);
}

void BlockReversal(Ordering* c, uint16_t n, uint16_t* scratch) {
  uint16_t a = static_cast<uint16_t>(Random(static_cast<uint16_t>(n - 1)) + 1);
  uint16_t len = static_cast<uint16_t>(BlockLength(static_cast<uint16_t>(n - a)) + 1);
  ReverseBlock(c, a, len, scratch);
}

}  // namespace

void MoveBlock(Ordering* c, uint16_t a, uint16_t len, uint16_t b, uint16_t* scratch) {
  // Only the elements between the old and the new place of the block shift, by len; everything
  // outside [min(a, b), max(a, b) + len - 1] stays where it is.
  Copy(scratch, At(c, a), len);
  if (b < a) {
    Copy(At(c, static_cast<uint16_t>(b + len)), At(c, b), static_cast<uint32_t>(a - b));
  } else {
    Copy(At(c, a), At(c, static_cast<uint16_t>(a + len)), static_cast<uint32_t>(b - a));
  }
  Copy(At(c, b), scratch, len);
}

void SwapBlocks(Ordering* c, uint16_t a, uint16_t b, uint16_t len, uint16_t* scratch) {
  Copy(scratch, At(c, a), len);
  Copy(At(c, a), At(c, b), len);
  Copy(At(c, b), scratch, len);
}

void ReverseBlock(Ordering* c, uint16_t a, uint16_t len, uint16_t* scratch) {
  uint16_t* block = At(c, a);
  Copy(scratch, block, len);
  for (uint16_t i = 0; i < len; ++i) block[i] = scratch[len - 1 - i];
}

uint16_t BlockLength(uint16_t limit) {
  uint16_t len = 1;
  while (len < limit && Random(1000) + 1 < 666) ++len;
  return len;
}

Ordering* ShuffledOrdering(const Ordering* t) {
  uint16_t n = ArrayCount(t);
  Ordering* r = IdentityOrdering(n);
  uint16_t* e = Words(r);
  for (uint16_t i = n; i >= 2; --i) {
    uint16_t j = static_cast<uint16_t>(Random(i) + 1);
    if (j != i) {
      uint16_t swap = e[i];
      e[i] = e[j];
      e[j] = swap;
    }
  }
  return r;
}

Ordering* MutateOrdering(const Ordering* p) {
  Ordering* c = CopyArray(p);
  uint16_t n = ArrayCount(p);
  if (n < 2) return c;
  auto* scratch = static_cast<uint16_t*>(AllocateBlock(static_cast<size_t>(n) * sizeof(uint16_t)));
  do {
    uint16_t op = Random(80);
    if (op < 50) {
      BlockMove(c, n, scratch);
    } else if (op < 75) {
      BlockSwap(c, n, scratch);
    } else {
      BlockReversal(c, n, scratch);
    }
  } while (Random(1000) + 1 <= 150);
  ReleaseBlock(scratch);
  return c;
}
