#include "best/bounds.h"

#include <algorithm>

ItemSet RunItems(const PackingProblem& p, const CountedArray* sizes) {
  std::vector<uint16_t> all(Words(sizes) + 1, Words(sizes) + 1 + ArrayCount(sizes));
  if (p.FirstCapacity < p.Capacity)
    all.push_back(static_cast<uint16_t>(p.Capacity - p.FirstCapacity));
  std::sort(all.begin(), all.end(), [](uint16_t x, uint16_t y) { return x > y; });
  ItemSet items;
  for (uint16_t s : all) {
    if (items.Size.empty() || items.Size.back() != s) {
      items.Size.push_back(s);
      items.Count.push_back(0);
    }
    ++items.Count.back();
  }
  return items;
}

int64_t ItemTotal(const ItemSet& items) {
  int64_t total = 0;
  for (size_t j = 0; j < items.Size.size(); ++j) total += int64_t{items.Size[j]} * items.Count[j];
  return total;
}

uint32_t ClusterBound(const ItemSet& items, uint16_t capacity) {
  return static_cast<uint32_t>((ItemTotal(items) + capacity - 1) / capacity);
}

uint32_t LargeItemBound(const ItemSet& items, uint16_t capacity) {
  return LargeItemBound(items.Size.data(), items.Count.data(), items.Size.size(), capacity);
}

uint32_t LargeItemBound(const uint16_t* size, const uint16_t* count, size_t distinct,
                        uint16_t capacity) {
  const int64_t c = capacity;
  size_t half = 0;                        // the first size of which two items fit together
  int64_t largeNumber = 0, largeSum = 0;  // items above half the capacity
  while (half < distinct && 2 * int64_t{size[half]} > c) {
    largeNumber += count[half];
    largeSum += int64_t{size[half]} * count[half];
    ++half;
  }
  int64_t smallSum = 0;  // items from half the capacity down to K
  for (size_t j = half; j < distinct; ++j) smallSum += int64_t{size[j]} * count[j];
  // The large items from index `from` on share their floppies with the small ones; those before
  // it have no room left for any of them.
  int64_t sharedNumber = largeNumber, sharedSum = largeSum;
  auto bound = [&] {
    int64_t rest = smallSum - (sharedNumber * c - sharedSum);
    return largeNumber + (rest > 0 ? (rest + c - 1) / c : 0);
  };
  int64_t best = bound();  // K = 0: the cluster bound with the large items apart
  size_t from = 0;
  int64_t below = 0;  // clusters of the small items under K
  for (size_t j = distinct; j-- > half;) {
    if (count[j] == 0) continue;
    int64_t k = size[j];
    smallSum -= below;
    below = 0;
    while (from < half && size[from] > c - k) {
      sharedNumber -= count[from];
      sharedSum -= int64_t{size[from]} * count[from];
      ++from;
    }
    best = std::max(best, bound());
    below = k * count[j];  // leaves the set once K passes this size
  }
  return static_cast<uint32_t>(best);
}
