#include "best/layout.h"

#include <unordered_map>

#include "driver/log_format.h"
#include "driver/run_state.h"
#include "fat/long_names.h"

namespace {

// A main file under the DOS name of an initial file would meet it in floppy 1's root.
void KeepApartFromInitialFiles() {
  std::unordered_map<std::string, const ScannedName*> initial;
  auto stored = [](const std::string& dos) {
    std::string name = dos;
    for (char& c : name) c = UpperAscii(c);
    return name;
  };
  for (const ScannedName& name : Run.InitialNames) initial.emplace(stored(name.Dos), &name);
  for (const ScannedName& name : Run.MainNames) {
    auto same = initial.find(stored(name.Dos));
    if (same == initial.end()) continue;
    RunError(CheckFailed, Site::BestNameClash,
             "the initial file '%s' and the file '%s' would both be stored as '%s' in the root "
             "directory of floppy 1; rename one of them",
             same->second->Path.c_str(), name.Path.c_str(), same->first.c_str());
  }
}

void CheckInitialEntries(const RunLayout& layout) {
  const RunSettings& s = Run.Settings;
  uint32_t root = layout.Disk.RootEntries;
  if (root == NoRootLimit || layout.InitialEntries + LabelEntries <= root) return;
  RunError(CheckFailed, Site::BestInitialEntries,
           "the initial files '%s' in '%s' and the volume label take %u root-directory "
           "entries%s, more than the %u of floppy 1's root; leave some of them out%s",
           s.InitMask, s.InitPath, layout.InitialEntries + LabelEntries,
           layout.LongNames ? " with their long names" : "", root,
           layout.LongNames ? ", or plan without --long-names" : "");
}

// Every main file fits an empty later floppy.
void CheckFileEntries(const RunLayout& layout, const CountedArray* sizes) {
  for (uint16_t f = 1; f <= ArrayCount(sizes); ++f) {
    uint16_t clusters = Words(sizes)[f];
    if (Holds(layout.Later, clusters, layout.Entries[f])) continue;
    RunError(CheckFailed, Site::BestFileEntries,
             "file '%s' of %u clusters takes %u directory entries with its long name, and no "
             "floppy of this drive holds it: its root has %u entries beside the volume label%s; "
             "plan without --long-names%s",
             Run.MainNames[f - 1u].Path.c_str(), clusters, layout.Entries[f],
             layout.Later.RootEntries, layout.Folders ? "" : " and no folder is made",
             layout.Folders ? "" : ", or without --root-only");
  }
}

void WriteTextLine(TextFile* log, const char* label, const char* text, Site site) {
  WriteText(log, label);
  WriteText(log, text);
  EndLine(log);
  CheckText(log, site);
}

}  // namespace

RunLayout LayoutOfRun(const BestOptions& options) {
  const RunSettings& s = Run.Settings;
  RunLayout layout{MediumOfRun(s), !options.RootOnly, options.LongNames, 0, {0}, {}, {}};
  KeepApartFromInitialFiles();
  std::vector<NamedFile> named;
  for (const ScannedName& n : Run.InitialNames) named.push_back({n.Host, n.Dos});
  for (const ScannedName& n : Run.MainNames) named.push_back({n.Host, n.Dos});
  std::vector<bool> kept(named.size(), false);
  if (options.LongNames) kept = KeptLongNames(named);
  size_t initial = Run.InitialNames.size();
  for (size_t i = 0; i < named.size(); ++i) {
    const std::string& host =
        i < initial ? Run.InitialNames[i].Host : Run.MainNames[i - initial].Host;
    uint32_t entries = FileEntries(host.data(), host.size(), kept[i]);
    if (i < initial) layout.InitialEntries += entries;
    if (i >= initial) layout.Entries.push_back(static_cast<uint16_t>(entries));
  }
  CheckInitialEntries(layout);
  layout.First = RoomOf(layout.Disk, static_cast<uint32_t>(s.ClustersPerDisk - s.InitClusters),
                        layout.InitialEntries, layout.Folders);
  layout.Later = RoomOf(layout.Disk, 0, 0, layout.Folders);
  CheckFileEntries(layout, Run.Sizes);
  return layout;
}

RunInstance InstanceOfLayout(const RunLayout& layout, const CountedArray* sizes) {
  std::vector<uint16_t> clusters(Words(sizes), Words(sizes) + 1 + ArrayCount(sizes));
  return NewRunInstance(clusters, layout.Entries, layout.First, layout.Later);
}

std::vector<FloppyFolder> FoldersOfPlan(const RunLayout& layout, const BinPlan& plan,
                                        const CountedArray* sizes,
                                        const std::vector<ScannedName>& initial) {
  std::vector<BinLoad> load(plan.Floppies, BinLoad{0, 0});
  for (size_t f = 1; f < plan.FloppyOf.size(); ++f) {
    load[plan.FloppyOf[f] - 1u].Clusters += Words(sizes)[f];
    load[plan.FloppyOf[f] - 1u].Entries += layout.Entries[f];
  }
  std::vector<DosName> rootNames;
  for (const ScannedName& name : initial) {
    rootNames.push_back(DosName{});
    std::snprintf(rootNames.back().Text, sizeof rootNames.back().Text, "%s", name.Dos.c_str());
  }
  std::vector<FloppyFolder> folders(plan.Floppies, FloppyFolder{{}, 0});
  for (size_t k = 0; k < load.size(); ++k) {
    const FloppyRoom& room = k == 0 ? layout.First : layout.Later;
    if (PlaceFiles(room, load[k].Clusters, load[k].Entries) != Placement::Folder) continue;
    folders[k].Name = FolderName(rootNames.data(), k == 0 ? rootNames.size() : 0);
    folders[k].Clusters =
        static_cast<uint32_t>(FolderClusters(load[k].Entries, layout.Disk.ClusterBytes));
  }
  return folders;
}

void WriteLayoutLines(TextFile* log, const RunLayout& layout) {
  WriteTextLine(log, LayoutLabel, layout.Folders ? LayoutFolders : LayoutRootOnly,
                Site::BestLayoutLine);
  WriteTextLine(log, NamesLabel, layout.LongNames ? NamesLong : NamesShort, Site::BestLayoutLine);
  WriteText(log, RootLabel);
  if (layout.Disk.RootEntries == NoRootLimit) {
    WriteText(log, RootUnlimited);
  } else {
    WriteNumber(log, layout.Disk.RootEntries);
    WriteText(log, RootEntriesEnd);
  }
  EndLine(log);
  CheckText(log, Site::BestLayoutLine);
}

void WriteFolderLines(TextFile* log, const std::vector<FloppyFolder>& folders) {
  for (size_t k = 0; k < folders.size(); ++k) {
    if (folders[k].Name.Text[0] == '\0') continue;
    WriteText(log, FolderStart);
    WriteNumber(log, static_cast<int64_t>(k + 1));
    WriteText(log, FolderNameSeparator);
    WriteText(log, folders[k].Name.Text);
    WriteText(log, FolderClustersSeparator);
    WriteNumber(log, folders[k].Clusters);
    WriteText(log, FolderEnd);
    EndLine(log);
    CheckText(log, Site::BestFolderLine);
  }
}
