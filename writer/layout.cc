#include "writer/layout.h"

#include <unordered_map>

#include "fat/dos_names.h"
#include "inventory/inventory.h"
#include "writer/text.h"

const FloppyFormat* MatchingFormat(uint16_t clusterSize, uint16_t clustersPerDisk) {
  for (const FloppyFormat& format : FloppyFormats) {
    if (ClusterBytes(format) == clusterSize && format.Clusters == clustersPerDisk) return &format;
  }
  return nullptr;
}

uint32_t ClusterBytes(const FloppyFormat& format) { return format.SectorsPerCluster * 512u; }

uint64_t ImageBytes(const FloppyFormat& format) { return format.TotalSectors * 512ull; }

std::string StoredName(const std::string& dosName) {
  std::string name = dosName;
  for (char& c : name) c = UpperAscii(c);
  return name;
}

std::string UnstorableReason(const std::string& storedName) {
  if (storedName.find('\'') != std::string::npos) {
    return "mtools stores a name with an apostrophe as a long name with an alias";
  }
  std::string base = storedName.substr(0, storedName.find('.'));
  static const char* const Devices[] = {"CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2",
                                        "COM3", "COM4", "LPT1", "LPT2", "LPT3", "LPT4"};
  for (const char* device : Devices) {
    if (base == device) return "'" + base + "' is the name of a DOS device";
  }
  return "";
}

uint64_t FloppyClusters(const std::vector<SourceFile>& files, const FloppyFormat& format) {
  // Every format's cluster is 512 or 1024 bytes.
  auto clusterSize = static_cast<uint16_t>(ClusterBytes(format));
  uint64_t clusters = 0;
  for (const SourceFile& file : files) clusters += ClustersOfBytes(file.Size, clusterSize);
  return clusters;
}

std::vector<std::string> CheckFloppies(const WritePlan& plan, const FloppyFormat& format) {
  std::vector<std::string> problems;
  size_t count = plan.Floppies.size();
  for (size_t k = 1; k <= count; ++k) {
    const std::vector<SourceFile>& files = plan.Floppies[k - 1];
    if (files.size() > format.RootEntries) {
      problems.push_back(Printed(
          "floppy %zu of %zu: its %zu files need as many root-directory entries, and a %s floppy "
          "has %u",
          k, count, files.size(), format.Name, static_cast<unsigned>(format.RootEntries)));
    }
    uint64_t clusters = FloppyClusters(files, format);
    if (clusters > format.Clusters) {
      problems.push_back(Printed(
          "floppy %zu of %zu: its files take %llu clusters of %u bytes, and a %s floppy has %u", k,
          count, static_cast<unsigned long long>(clusters),
          static_cast<unsigned>(ClusterBytes(format)), format.Name,
          static_cast<unsigned>(format.Clusters)));
    }
    std::unordered_map<std::string, const SourceFile*> stored;
    for (const SourceFile& file : files) {
      std::string name = StoredName(file.DosName);
      std::string reason = UnstorableReason(name);
      if (!reason.empty()) {
        problems.push_back(Printed("floppy %zu of %zu: '%s' cannot be stored as '%s': %s", k, count,
                                   file.HostPath.c_str(), name.c_str(), reason.c_str()));
      }
      auto [at, added] = stored.emplace(name, &file);
      if (!added) {
        problems.push_back(Printed("floppy %zu of %zu: '%s' and '%s' would both be stored as '%s'",
                                   k, count, at->second->HostPath.c_str(), file.HostPath.c_str(),
                                   name.c_str()));
      }
    }
  }
  return problems;
}

std::string ImageName(size_t k, size_t count, bool indexed) {
  if (indexed) return Printed("DSKA%04zu.IMG", k - 1);
  int width = 2;
  for (size_t c = count; c >= 100; c /= 10) ++width;
  return Printed("floppy-%0*zu.img", width, k);
}
