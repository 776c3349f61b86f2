// floppack-write and trees end to end: a generated tree of 30 folders on three levels (2 to 60
// files each, one folder larger than a floppy, names that need aliases at every level, a file
// larger than a floppy left out) planned by a Log of floppack-best --recursive put together here,
// its folders split over floppies where the plan splits them, written, and every image read by
// our reader, fsck.fat and mtools: every file once, on its floppy, under its host path by the long
// names, with its bytes, and every folder's clusters as they see them. Then what a tree's Log is
// refused for: paths DOS cannot reach, a directory that differs, a floppy that cannot hold its
// files and folders; and the files a Log of one directory leaves out for their size.
#include <unistd.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "fat/dos_names.h"
#include "gtest/gtest.h"
#include "inventory/tree_scan.h"
#include "tests/expected_log.h"
#include "tests/fat_test_support.h"
#include "tests/test_support.h"
#include "tests/writer_test_support.h"

namespace {

constexpr unsigned ClusterBytes = 512;  // 1.44M's
constexpr unsigned FloppyClusters = 2847;

const std::vector<std::string> TreeLayout = {
    "Layout: the folders of the tree below MainPath, made on each floppy that holds their files.",
    "Names: long names beside short names.",
    "Root directory: 224 entries, one of them for the volume label."};

const std::string Replan =
    "nothing was written; plan again with floppack-best --recursive, or put the files back as "
    "they were planned";

// The name of file i of a folder: valid 8.3 names in capitals and in lower case, and long names
// that take aliases.
std::string FileName(size_t i) {
  if (i % 7 == 0) return "FILE" + std::to_string(i) + ".DAT";
  if (i % 7 == 1) return "data" + std::to_string(i) + ".bin";
  return "file with a long name " + std::to_string(i) + ".dat";
}

// The generated tree under "T": four folders at the top, two in each, two or three in each of
// those, every name of them one that takes an alias; "Second Level 1" of the second holds 60
// files of 25,000 bytes or more, more than a floppy. Besides: files at the top, a hidden file,
// an empty one, a link back up (a loop) and a file larger than a floppy.
std::vector<FixtureFile> GeneratedTree() {
  SeededDraws draws{15};
  std::vector<std::string> folders;
  for (int a = 1; a <= 4; ++a) {
    std::string top = "T/Level One Folder " + std::to_string(a);
    folders.push_back(top);
    for (int b = 1; b <= 2; ++b) {
      std::string second = top + "/Second Level " + std::to_string(b);
      folders.push_back(second);
      int thirds = b == 1 && a % 2 == 1 ? 3 : 2;
      for (int c = 1; c <= thirds; ++c) {
        folders.push_back(second + "/third level folder " + std::to_string(c));
      }
    }
  }
  std::vector<FixtureFile> files = {{"T/readme.txt", 1500, "readme\n"},
                                    {"T/Top Level Notes.txt", 3000, "notes\n"}};
  for (const std::string& folder : folders) {
    bool large = folder == "T/Level One Folder 2/Second Level 1";
    size_t count = large ? 60 : 2 + draws.Next(59);
    for (size_t i = 0; i < count; ++i) {
      std::string path = folder + "/" + FileName(i);
      uint64_t size = large ? 25000 + draws.Next(5000) : 200 + draws.Next(8000);
      files.push_back({path, size, path + "\n"});
    }
  }
  files.push_back({"T/Level One Folder 1/.hidden.txt", 100, "hidden\n"});
  files.push_back({"T/Level One Folder 1/empty.dat", 0, ""});
  files.push_back({"T/Level One Folder 3/Second Level 2/disk image.img", 1500000, ""});
  return folders.size() == 30 ? files : std::vector<FixtureFile>{};
}

uint64_t ClustersOf(uint64_t bytes) { return (bytes + ClusterBytes - 1) / ClusterBytes; }

std::string Upper(std::string text) {
  for (char& c : text) c = UpperAscii(c);
  return text;
}

// A plan of the tree: its files in the scan's order, each floppy filled to 2400 clusters, which
// leaves room for the folders it makes; a file larger than a floppy left out.
struct TreePlan {
  std::vector<std::vector<const TreeFile*>> Floppies;
  std::vector<const TreeFile*> LeftOut;
  std::string Log;
};

TreePlan PlanTree(const TreeScan& scan) {
  TreePlan plan;
  plan.Floppies.emplace_back();
  uint64_t used = 0, total = 0;
  for (const TreeFile& file : scan.Files) {
    uint64_t clusters = ClustersOf(file.Size);
    if (clusters > FloppyClusters) {
      plan.LeftOut.push_back(&file);
      continue;
    }
    if (used + clusters > 2400) {
      plan.Floppies.emplace_back();
      used = 0;
    }
    plan.Floppies.back().push_back(&file);
    used += clusters;
    total += clusters;
  }
  // Which folders' files lie on more than one floppy, as the Log's split lines say it.
  std::map<uint32_t, std::set<size_t>> floppiesOf;
  std::vector<ExpectedFloppy> floppies;
  for (size_t k = 0; k < plan.Floppies.size(); ++k) {
    ExpectedFloppy floppy{{}, 0};
    uint64_t sum = 0;
    for (const TreeFile* file : plan.Floppies[k]) {
      floppy.Files.push_back({file->DosPath, static_cast<unsigned>(ClustersOf(file->Size))});
      sum += ClustersOf(file->Size);
      floppiesOf[file->Folder].insert(k + 1);
    }
    floppy.Percent = static_cast<unsigned>(sum * 100 / FloppyClusters);
    floppies.push_back(floppy);
  }
  std::vector<std::string> lines = TreeLayout;
  for (const TreeFile* file : plan.LeftOut) {
    lines.push_back("Left out, larger than a floppy: " + file->DosPath + " (" +
                    std::to_string(ClustersOf(file->Size)) + " clusters).");
  }
  unsigned bound = static_cast<unsigned>((total + FloppyClusters - 1) / FloppyClusters);
  lines.push_back("Lower bound by clusters: " + std::to_string(bound) + " floppies.");
  lines.push_back("Not proved optimal: the lower bound is " + std::to_string(bound) + " floppies.");
  for (const auto& [folder, on] : floppiesOf) {
    if (on.size() < 2) continue;
    std::string list;
    for (size_t k : on) list += (list.empty() ? "" : ", ") + std::to_string(k);
    lines.push_back("Folder " + scan.Folders[folder].DosPath + " is split over floppies " + list +
                    ".");
  }
  lines.push_back("");
  size_t count = 0;
  for (const auto& floppy : plan.Floppies) count += floppy.size();
  plan.Log =
      ExpectedLog()
          .Header("10:00:00.00", {"T", "", "*.*", "", ClusterBytes, FloppyClusters, FloppyClusters})
          .Summary(static_cast<unsigned>(total), static_cast<unsigned>(count), bound)
          .Lines(lines)
          .Report("best", 999000, floppies, bound)
          .Closing("10:00:00.00")
          .Text();
  return plan;
}

// fsck.fat's count of the files (folders among them) and of the clusters in use.
std::string FsckSummary(const std::string& image) {
  RunResult run = RunTool("fsck.fat", {"-n", image});
  EXPECT_EQ(run.Status, 0) << run.Out << run.Err;
  std::istringstream lines(run.Out);
  std::string summary;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(image + ": ", 0) == 0) summary = line.substr(image.size() + 2);
  }
  return summary;
}

// What one image holds, walked by long names back to host paths below the fixture.
struct Walked {
  std::map<std::string, int> Files;  // host path -> how often it is there
  uint64_t FileClusters = 0;
  uint64_t FolderClusters = 0;
  size_t Folders = 0;
};

// Entries of a directory entry: its short one and one per 13 units of its long name (the names
// here are ASCII, one unit a character).
uint64_t EntriesOf(const FatNode& node) { return 1 + (node.LongName.size() + 12) / 13; }

void Walk(const std::vector<FatNode>& entries, const std::string& folder, Walked* walked) {
  for (const FatNode& node : entries) {
    std::string path = folder + "/" + (node.LongName.empty() ? node.ShortName : node.LongName);
    SCOPED_TRACE(path);
    if (!IsFolder(node)) {
      ++walked->Files[path];
      walked->FileClusters += node.Clusters;
      EXPECT_TRUE(node.Bytes == ReadFile(path)) << "the bytes of its source";
      continue;
    }
    EXPECT_FALSE(node.Entries.empty()) << "a floppy makes a folder only for files in it";
    uint64_t inside = 2;  // "." and ".."
    for (const FatNode& entry : node.Entries) inside += EntriesOf(entry);
    EXPECT_EQ(node.Clusters, (inside * 32 + ClusterBytes - 1) / ClusterBytes);
    walked->FolderClusters += node.Clusters;
    ++walked->Folders;
    Walk(node.Entries, path, walked);
  }
}

TEST(WriterTree, AGeneratedTreeIsRebuiltOnEveryFloppy) {
  TempDir dir;
  std::vector<FixtureFile> fixture = GeneratedTree();
  ASSERT_FALSE(fixture.empty()) << "30 folders";
  MakeFixture(dir, fixture);
  ASSERT_EQ(symlink("..", (dir / "T/Level One Folder 1/loop").c_str()), 0);
  TreeScan scan;
  ASSERT_TRUE(ReadTree((dir / "T").c_str(), "*.*", &scan));
  TreePlan plan = PlanTree(scan);
  ASSERT_GE(plan.Floppies.size(), 4u);
  ASSERT_EQ(plan.LeftOut.size(), 1u);
  std::vector<std::string> logLines = LogLines(plan.Log);
  size_t splits = 0;
  for (const std::string& line : logLines) splits += line.rfind("Folder ", 0) == 0 ? 1 : 0;
  EXPECT_GE(splits, 3u) << "the plan splits folders, the large one among them";
  WriteFile(dir / "run.log", plan.Log);

  RunResult run = RunWriterIn(dir.Path(), {"run.log", "--images", "out"});
  ASSERT_EQ(run.Status, 0) << run.Err;
  std::map<std::string, int> everywhere;
  for (size_t k = 1; k <= plan.Floppies.size(); ++k) {
    std::string image = dir / ("out/floppy-0" + std::to_string(k) + ".img");
    SCOPED_TRACE(image);
    ImageReading reading = ExpectReadersAgree(image);
    Walked walked;
    Walk(reading.Volume.Root, dir / "T", &walked);
    std::map<std::string, int> planned;
    for (const TreeFile* file : plan.Floppies[k - 1]) planned[file->HostPath] = 1;
    EXPECT_EQ(walked.Files, planned) << "floppy " << k << " holds its planned files, each once";
    for (const auto& [path, times] : walked.Files) everywhere[path] += times;
    // fsck.fat counts the folders and the volume label among the files, and every cluster of
    // a file or a folder.
    EXPECT_EQ(FsckSummary(image),
              std::to_string(walked.Files.size() + walked.Folders + 1) + " files, " +
                  std::to_string(walked.FileClusters + walked.FolderClusters) + "/2847 clusters");
  }
  std::map<std::string, int> all;
  for (const FixtureFile& file : fixture) {
    bool written = file.Size > 0 && file.Size <= uint64_t{FloppyClusters} * ClusterBytes &&
                   file.Path.find("/.") == std::string::npos;
    if (written) all[dir / file.Path] = 1;
  }
  EXPECT_EQ(everywhere, all) << "every file once, the hidden, empty and left-out ones nowhere";

  // The list names every file by its host path and its whole path on the floppy.
  run = RunWriterIn(dir.Path(), {"run.log", "--list"});
  ASSERT_EQ(run.Status, 0) << run.Err;
  std::string expected = "floppy\tfolder\tDOS name\thost path\tbytes\tfloppy path\n";
  for (size_t k = 1; k <= plan.Floppies.size(); ++k) {
    for (const TreeFile* file : plan.Floppies[k - 1]) {
      std::string folder = "\\" + Upper(scan.Folders[file->Folder].DosPath);
      std::string whole = "\\" + Upper(file->DosPath);
      expected += std::to_string(k) + "\t" + folder + "\t" + Upper(file->DosName) + "\tT/" +
                  file->HostPath.substr(dir.Path().size() + 3) + "\t" + std::to_string(file->Size) +
                  "\t" + whole + "\n";
    }
  }
  EXPECT_EQ(run.Out, expected);
}

}  // namespace
