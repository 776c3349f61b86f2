#include "writer/sources.h"

#include <unordered_map>

#include "inventory/inventory.h"
#include "platform/platform.h"
#include "platform/writer_host.h"
#include "writer/text.h"

namespace {

struct Found {
  SourceFile File;
  uint64_t Clusters;
  bool Planned;
  bool Other;  // one of the files that are no sources unless the report names them
};

struct Search {
  std::string Spec;       // as handed to the directory search, base included
  std::string Directory;  // the part of Spec the search opens, "" for the current directory
  std::vector<Found> Files;
  uint16_t Answer;  // FindFirst's
};

bool Absolute(const std::string& path) { return path[0] == '/' || path[0] == '\\'; }

// Searches as a scan does: only nonempty ordinary files count, in the order of the search; one
// that cannot be examined any more is a difference.
Search SearchFiles(const std::string& path, const std::string& mask, const std::string& base,
                   uint16_t clusterSize, const std::vector<FileIdentity>& others,
                   std::vector<std::string>* differences) {
  Search search;
  char* spec = NewSearchSpec(path.c_str(), mask.c_str());  // whole, however long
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
  search.Answer = FindFirst(search.Spec.c_str(), OrdinaryFiles, &rec);
  for (bool found = search.Answer == SearchFound; found; found = FindNext(&rec)) {
    if (rec.Size == 0) continue;
    FileFacts facts;
    std::string why;
    if (!FactsOf(rec.HostPath, &facts, &why) || facts.Kind != FileKind::Regular) {
      differences->push_back(Printed("'%s' (DOS name '%s') cannot be examined any more: %s",
                                     rec.HostPath, rec.Name,
                                     why.empty() ? "it is no regular file now" : why.c_str()));
      continue;
    }
    if (facts.Size == 0) continue;
    bool other = false;
    for (const FileIdentity& file : others) other = other || SameFile(file, facts.Identity);
    uint64_t clusters = ClustersOfBytes(facts.Size, clusterSize);  // ClusterSize is 1 or more
    search.Files.push_back(Found{SourceFile{rec.Name, rec.HostName, rec.HostPath, facts.Size,
                                            facts.Modified, false, facts.Identity},
                                 clusters, false, other});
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

// A directory that exists and cannot be read, with what keeps it from being read; "" for any
// other answer of the search.
std::string Unreadable(const Search& search, const char* setting, const std::string& value) {
  const char* reason = search.Answer == AccessDenied       ? "access is denied"
                       : search.Answer == TooManyOpenFiles ? "too many files are open"
                       : search.Answer == GeneralFailure   ? "the device failed to read it"
                                                           : nullptr;
  if (reason == nullptr) return "";
  return Printed(
      "directory '%s' of the Log's %s '%s' cannot be read: %s; let floppack-write "
      "read it, and run it again",
      search.Directory.c_str(), setting, value.c_str(), reason);
}

void MatchInitialFiles(const LogPlan& log, const Search& search, const std::string& base,
                       std::vector<std::string>* differences) {
  std::string unreadable = Unreadable(search, "InitPath", log.InitPath);
  if (!unreadable.empty()) {
    differences->push_back(unreadable);
    return;
  }
  uint64_t clusters = 0;
  for (const Found& found : search.Files) clusters += found.Other ? 0 : found.Clusters;
  if (clusters <= log.ClustersPerDisk && log.ClustersPerDisk - clusters == log.InitClusters) return;
  if (search.Answer == PathNotFound) {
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

// Each planned file to the file of its DOS name, floppy by floppy in the order of the report.
void MatchPlanned(const LogPlan& log, Search* main, WritePlan* plan,
                  std::vector<std::string>* differences) {
  std::unordered_map<std::string, size_t> byName;
  for (size_t i = 0; i < main->Files.size(); ++i) byName.emplace(main->Files[i].File.DosName, i);
  plan->Floppies.resize(log.Floppies.size());
  for (size_t k = 0; k < log.Floppies.size(); ++k) {
    for (const PlannedFile& planned : log.Floppies[k]) {
      auto at = byName.find(planned.Name);
      if (at == byName.end()) {
        differences->push_back(Printed(
            "'%s', planned for floppy %zu, is missing: no file matching '%s' has that DOS name",
            planned.Name.c_str(), k + 1, main->Spec.c_str()));
        continue;
      }
      Found& found = main->Files[at->second];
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
}

}  // namespace

bool MatchSources(const LogPlan& log, const std::string& base,
                  const std::vector<FileIdentity>& others, WritePlan* plan,
                  std::vector<std::string>* differences) {
  differences->clear();
  *plan = WritePlan{};
  Search initial;
  if (!log.InitPath.empty()) {
    initial = SearchFiles(log.InitPath, log.InitMask, base, log.ClusterSize, others, differences);
    MatchInitialFiles(log, initial, base, differences);
  }
  Search main = SearchFiles(log.MainPath, log.MainMask, base, log.ClusterSize, others, differences);
  size_t plannedCount = 0;
  for (const std::vector<PlannedFile>& floppy : log.Floppies) plannedCount += floppy.size();
  std::string unreadable = Unreadable(main, "MainPath", log.MainPath);
  if (!unreadable.empty() || (plannedCount > 0 && main.Answer == PathNotFound)) {
    differences->push_back(
        unreadable.empty() ? MissingDirectory(main, "MainPath", log.MainPath, base) : unreadable);
    return false;
  }

  MatchPlanned(log, &main, plan, differences);
  for (const Found& found : main.Files) {
    if (found.Planned || found.Other) continue;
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
  for (const Found& found : initial.Files) {
    if (found.Other) continue;
    initialFiles.push_back(found.File);
    initialFiles.back().Initial = true;
  }
  first.insert(first.begin(), initialFiles.begin(), initialFiles.end());
  plan->InitialFiles = initialFiles.size();
  return true;
}
