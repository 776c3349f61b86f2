#include "inventory/inventory.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/platform.h"

namespace {

uint64_t ClustersOf(const SearchRec& rec, uint16_t clusterSize) {
  if (clusterSize == 0) {
    RunError(DivisionByZero, Site::ClusterSizeZero,
             "the floppy's cluster size is 0 bytes (sectors per cluster times bytes per sector "
             "reach 65536), so '%s' cannot be measured in clusters; choose a drive geometry with "
             "smaller clusters",
             rec.HostPath);
  }
  return ClustersOfBytes(rec.Size, clusterSize);
}

// A fingerprint of the entries a pass met, so that the second pass can tell that it met the same.
uint64_t Mix(uint64_t digest, const SearchRec& rec, uint64_t clusters) {
  constexpr uint64_t Prime = 1099511628211ull;
  for (const char* c = rec.Name; *c != '\0'; ++c)
    digest = (digest ^ static_cast<uint8_t>(*c)) * Prime;
  digest = (digest ^ 0x2F) * Prime;
  for (int shift = 0; shift < 64; shift += 8)
    digest = (digest ^ ((clusters >> shift) & 0xFF)) * Prime;
  return digest;
}

[[noreturn]] void DirectoryChanged(const char* path) {
  RunError(CheckFailed, Site::DirectoryChanged,
           "directory '%s' changed while it was being scanned; run again when nothing else is "
           "writing to it",
           path);
}

}  // namespace

SearchSpecText SearchSpec(const char* path, const char* mask) {
  SearchSpecText spec;
  size_t pathLength = std::strlen(path);
  bool separated = path[pathLength - 1] == '/' || path[pathLength - 1] == '\\';
  std::snprintf(spec.Text, sizeof spec.Text, "%s%s%s", path, separated ? "" : "\\", mask);
  return spec;
}

NameTable* NewNameTable(uint16_t n) {
  uint32_t size = static_cast<uint32_t>(n) * NameSlotSize + 2;
  auto* t = static_cast<NameTable*>(AllocateBlock(size));
  std::memset(t, ' ', size);
  t->Count = n;
  return t;
}

void FreeNameTable(NameTable* t) { ReleaseBlock(t); }

int32_t ScanFiles(NameTable** names, CountedArray** sizes, const char* path, const char* mask,
                  uint8_t attr, uint16_t clusterSize, uint16_t maxClusters) {
  if (path[0] == '\0') {
    RunError(CheckFailed, Site::EmptyPath,
             "the directory to scan is named by an empty path; name a directory");
  }
  const SearchSpecText spec = SearchSpec(path, mask);

  uint32_t count = 0;
  int64_t total = 0;
  uint64_t digest = 14695981039346656037ull;
  SearchRec rec;
  for (bool found = FindFirst(spec.Text, attr, &rec); found; found = FindNext(&rec)) {
    if (rec.Size == 0) continue;
    uint64_t c = ClustersOf(rec, clusterSize);
    if (c > maxClusters) {
      RunError(CheckFailed, Site::FileTooLarge,
               "file '%s' needs %llu clusters of %u bytes, more than the %u a floppy holds; leave "
               "it out, or split it",
               rec.HostPath, static_cast<unsigned long long>(c), static_cast<unsigned>(clusterSize),
               static_cast<unsigned>(maxClusters));
    }
    total += static_cast<int64_t>(c);
    ++count;
    digest = Mix(digest, rec, c);
  }
  int32_t result = total > INT32_MAX ? INT32_MAX : static_cast<int32_t>(total);
  if (names == nullptr && sizes == nullptr) return result;

  uint32_t limit = sizes != nullptr ? MaxArrayCount(WordKind) : UINT16_MAX;
  if (count > limit) {
    RunError(CheckFailed, Site::TooManyFiles,
             "'%s' holds %u matching files, more than the %u one run can take; narrow the mask, "
             "or split the directory",
             path, static_cast<unsigned>(count), static_cast<unsigned>(limit));
  }
  NameTable* nameTable = nullptr;
  CountedArray* sizeTable = nullptr;
  if (names != nullptr) *names = nameTable = NewNameTable(static_cast<uint16_t>(count));
  if (sizes != nullptr) *sizes = sizeTable = NewArray(WordKind, static_cast<uint16_t>(count));

  uint32_t k = 1;
  uint64_t again = 14695981039346656037ull;
  for (bool found = FindFirst(spec.Text, attr, &rec); found; found = FindNext(&rec)) {
    if (rec.Size == 0) continue;
    uint64_t c = ClustersOf(rec, clusterSize);
    if (k > count || c > maxClusters) DirectoryChanged(path);
    if (sizeTable != nullptr) Words(sizeTable)[k] = static_cast<uint16_t>(c);
    if (nameTable != nullptr) {
      std::memcpy(NameSlot(nameTable, static_cast<uint16_t>(k)), rec.Name, std::strlen(rec.Name));
    }
    ++k;
    again = Mix(again, rec, c);
  }
  if (k - 1 != count || again != digest) DirectoryChanged(path);
  return result;
}
