// The file inventory: turns the files of one directory that match a mask into the numbers the
// optimizer works on. File i is the i-th matching entry of nonzero size that the directory search
// delivers; slot i of the NameTable and element i of the SizeTable describe the same file i.
#pragma once

#include <cstddef>
#include <cstdint>

#include "arrays/counted_array.h"

// One heap block: Count, then Count slots of 12 characters, each a name left-aligned and padded
// with spaces, without a length or a terminator. Its size, Count x 12 + 2 bytes, is computed in
// 32 bits and not stored.
struct NameTable {
  uint16_t Count;
};

inline constexpr uint16_t NameSlotSize = 12;

// Slot i, for i in 1..Count. REQUIRES: 1 <= i <= t->Count; nothing checks this.
inline char* NameSlot(NameTable* t, uint16_t i) {
  return reinterpret_cast<char*>(t) + 2 + static_cast<size_t>(i - 1) * NameSlotSize;
}
inline const char* NameSlot(const NameTable* t, uint16_t i) {
  return reinterpret_cast<const char*>(t) + 2 + static_cast<size_t>(i - 1) * NameSlotSize;
}

// Returns a new NameTable of n slots, all spaces, owned by the caller; release it with
// FreeNameTable.
NameTable* NewNameTable(uint16_t n);
void FreeNameTable(NameTable* t);

// The attribute mask both scans pass: ordinary files, read-only and archived ones included.
inline constexpr uint8_t OrdinaryFiles = 0x21;

// The whole clusters that hold a file of `bytes` bytes. REQUIRES: clusterSize > 0.
inline uint64_t ClustersOfBytes(uint64_t bytes, uint16_t clusterSize) {
  return (bytes + clusterSize - 1) / clusterSize;
}

inline constexpr size_t MaxSpecLength = 128;

struct SearchSpecText {
  char Text[MaxSpecLength + 1];
};

// What a scan of `path` for `mask` hands the directory search: path, a "\" unless path ends in
// "/" or "\", and mask, cut to its first MaxSpecLength characters.
// REQUIRES: path is not empty; nothing checks this.
SearchSpecText SearchSpec(const char* path, const char* mask);

// Searches `path` for the entries matching `mask` and returns the total clusters of the matching
// nonempty files (saturated at the largest signed 32-bit value). When `names` or `sizes` is given
// it receives a new table owned by the caller (FreeNameTable, FreeArray); the variable's old
// contents are overwritten, not released. Without tables the directory is searched once.
// Ends the run with run-time error 201 for an empty path, a file of more than maxClusters
// clusters, more files than a table can hold, or a directory that changed between the two
// passes; with 200 when clusterSize is 0 and a nonempty file is met.
int32_t ScanFiles(NameTable** names, CountedArray** sizes, const char* path, const char* mask,
                  uint8_t attr, uint16_t clusterSize, uint16_t maxClusters);
