#include "writer/sources.h"

#include <unordered_map>

#include "inventory/inventory.h"
#include "platform/platform.h"
#include "writer/host.h"
#include "writer/text.h"

namespace {

struct Found {
  SourceFile File;
  uint64_t Clusters;
  bool Planned;
};

struct Search {
  std::string Spec;       // as handed to the directory search, base included
  std::string Directory;  // the part of Spec the search opens, "" for the current directory
  std::vector<Found> Files;
};

bool Absolute(const std::string& path) { return path[0] == '/' || path[0] == '\\'; }

// Searches as a scan does: only nonempty ordinary files count, in the order of the search.
Search SearchFiles(const std::string& path, const std::string& mask, const std::string& base,
                   uint16_t clusterSize) {
  Search search;
  char* spec = NewSearchSpec(path.c_str(), mask.c_str());
  search.Spec = spec;
  FreeSearchSpec(spec);
  if (!base.empty() && !Absolute(search.Spec)) {
    search.Spec = base + (base.back() == '/' ? "" : "/") + search.Spec;
  }
  std::string slashed = search.Spec;
  for (char& c : slashed) {
    if (c == '\\') c = '/';
  }
  size_t slash = slashed.rfind('/');
  search.Directory = slash == std::string::npos ? "" : slashed.substr(0, slash + 1);
  SearchRec rec;
  for (bool found = FindFirst(search.Spec.c_str(), OrdinaryFiles, &rec) == SearchFound; found;
       found = FindNext(&rec)) {
    if (rec.Size == 0) continue;
    uint64_t clusters = ClustersOfBytes(rec.Size, clusterSize);  // a Log's ClusterSize is 1 or more
    search.Files.push_back(Found{SourceFile{rec.Name, rec.HostPath, rec.Size}, clusters, false});
  }
  return search;
}

std::string MissingDirectory(const Search& search, const char* setting, const std::string& value,
                             const std::string& base) {
  std::string from = base.empty() ? CurrentDirectory() : base;
  return Printed(
      "directory '%s' of the Log's %s '%s' does not exist (looked for from '%s'); run "
      "floppack-write in the directory where floppack ran, or name that directory "
      "with --base",
      search.Directory.c_str(), setting, value.c_str(), from.c_str());
}

void MatchInitialFiles(const LogPlan& log, const Search& search, const std::string& base,
                       std::vector<std::string>* differences) {
  uint64_t clusters = 0;
  for (const Found& found : search.Files) clusters += found.Clusters;
  if (clusters <= log.ClustersPerDisk && log.ClustersPerDisk - clusters == log.InitClusters) return;
  if (search.Files.empty() && !IsDirectory(search.Directory)) {
    differences->push_back(MissingDirectory(search, "InitPath", log.InitPath, base));
    return;
  }
  differences->push_back(Printed(
      "the initial files matching '%s' now take %llu clusters of %u bytes, and the Log planned "
      "%u (InitClusters %u of %u)",
      search.Spec.c_str(), static_cast<unsigned long long>(clusters),
      static_cast<unsigned>(log.ClusterSize),
      static_cast<unsigned>(log.ClustersPerDisk - log.InitClusters),
      static_cast<unsigned>(log.InitClusters), static_cast<unsigned>(log.ClustersPerDisk)));
}

}  // namespace

bool MatchSources(const LogPlan& log, const std::string& base, WritePlan* plan,
                  std::vector<std::string>* differences) {
  differences->clear();
  *plan = WritePlan{};
  Search initial;
  if (!log.InitPath.empty()) {
    initial = SearchFiles(log.InitPath, log.InitMask, base, log.ClusterSize);
    MatchInitialFiles(log, initial, base, differences);
  }
  Search main = SearchFiles(log.MainPath, log.MainMask, base, log.ClusterSize);
  size_t plannedCount = 0;
  for (const std::vector<PlannedFile>& floppy : log.Floppies) plannedCount += floppy.size();
  if (main.Files.empty() && plannedCount > 0 && !IsDirectory(main.Directory)) {
    differences->push_back(MissingDirectory(main, "MainPath", log.MainPath, base));
    return false;
  }

  std::unordered_map<std::string, size_t> byName;
  for (size_t i = 0; i < main.Files.size(); ++i) byName.emplace(main.Files[i].File.DosName, i);
  plan->Floppies.resize(log.Floppies.size());
  for (size_t k = 0; k < log.Floppies.size(); ++k) {
    for (const PlannedFile& planned : log.Floppies[k]) {
      auto at = byName.find(planned.Name);
      if (at == byName.end()) {
        differences->push_back(Printed(
            "'%s', planned for floppy %zu, is missing: no file matching '%s' has that DOS name",
            planned.Name.c_str(), k + 1, main.Spec.c_str()));
        continue;
      }
      Found& found = main.Files[at->second];
      found.Planned = true;
      if (found.Clusters != planned.Clusters) {
        differences->push_back(Printed(
            "'%s' (DOS name '%s', planned for floppy %zu) now needs %llu clusters of %u bytes, and "
            "the Log planned %u",
            found.File.HostPath.c_str(), planned.Name.c_str(), k + 1,
            static_cast<unsigned long long>(found.Clusters), static_cast<unsigned>(log.ClusterSize),
            static_cast<unsigned>(planned.Clusters)));
      }
      plan->Floppies[k].push_back(found.File);
    }
  }
  for (const Found& found : main.Files) {
    if (found.Planned) continue;
    differences->push_back(
        Printed("'%s' (DOS name '%s', %llu cluster%s) matches '%s' but is not in the Log's plan",
                found.File.HostPath.c_str(), found.File.DosName.c_str(),
                static_cast<unsigned long long>(found.Clusters), found.Clusters == 1 ? "" : "s",
                main.Spec.c_str()));
  }
  if (!differences->empty()) {
    *plan = WritePlan{};
    return false;
  }
  std::vector<SourceFile>& first = plan->Floppies[0];
  std::vector<SourceFile> initialFiles;
  for (const Found& found : initial.Files) initialFiles.push_back(found.File);
  first.insert(first.begin(), initialFiles.begin(), initialFiles.end());
  plan->InitialFiles = initialFiles.size();
  return true;
}
