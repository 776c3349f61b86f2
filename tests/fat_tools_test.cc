// Our images through readers that share no code with ours: fsck.fat finds every one clean, and
// mtools lists the names, long names, sizes, stamps, label and serial we put in and gives back
// every file's bytes. The other way round, our reader reads what mtools writes.
#include <cstdio>
#include <map>
#include <sstream>

#include "fat/image_reader.h"
#include "fat/image_writer.h"
#include "fat/long_names.h"
#include "fat/medium.h"
#include "gtest/gtest.h"
#include "tests/fat_test_support.h"

namespace {

std::string Trim(const std::string& text) {
  size_t first = text.find_first_not_of(' ');
  return first == std::string::npos ? ""
                                    : text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// One entry line of mdir: "ALONGF~1 TXT         6 2026-12-24  14:36  a long file name.txt".
struct Listed {
  std::string ShortName;
  std::string Size;  // "<DIR>" for a folder
  std::string When;  // "YYYY-MM-DD HH:MM"
  std::string LongName;
};

// mdir -/ of the whole image, by folder ("::/", "::/DOCS", ...), "." and ".." left out.
std::map<std::string, std::vector<Listed>> ListedTree(const std::string& image) {
  RunResult run = RunTool("mdir", {"-i", image, "-a", "-/", "::"});
  EXPECT_EQ(run.Status, 0) << run.Err;
  std::map<std::string, std::vector<Listed>> tree;
  std::string folder;
  std::istringstream lines(run.Out);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("Directory for ", 0) == 0) {
      folder = line.substr(14);
      tree[folder];  // an empty folder lists only "." and ".."
      continue;
    }
    if (line.empty() || line[0] == ' ' || line.size() < 13 || folder.empty()) continue;
    if (line.rfind("Total", 0) == 0) continue;
    std::string base = Trim(line.substr(0, 8));
    std::string extension = Trim(line.substr(9, 3));
    if (base == "." || base == "..") continue;
    std::istringstream fields(line.substr(12));
    Listed entry;
    std::string date, time;
    fields >> entry.Size >> date >> time;
    entry.ShortName = extension.empty() ? base : base + "." + extension;
    entry.When = date + " " + time;
    size_t after = line.find(time, 12) + time.size();
    entry.LongName = after + 2 <= line.size() ? Trim(line.substr(after)) : "";
    tree[folder].push_back(entry);
  }
  return tree;
}

// mtools 4.0.32 shows each half of a character beyond U+FFFF as "_".
std::string AsMtoolsShows(const std::string& longName) {
  std::u16string units = LongNameUnits(longName);
  for (char16_t& u : units) {
    if (u >= 0xD800 && u <= 0xDFFF) u = u'_';
  }
  return Utf8OfUnits(units);
}

std::string WhenOf(DosStamp stamp) {
  char text[20];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %d:%02d", (stamp.Date >> 9) + 1980,
                (stamp.Date >> 5) & 15, stamp.Date & 31, stamp.Time >> 11, (stamp.Time >> 5) & 63);
  return text;
}

// Expects mdir's listing of `folder` (by long names, as mdir names it) to show exactly
// `entries`, and mtype to give each file's bytes by its short path under `shortFolder`.
void ExpectListed(const std::string& image, const std::map<std::string, std::vector<Listed>>& tree,
                  const std::vector<FatNode>& entries, const std::string& folder,
                  const std::string& shortFolder) {
  SCOPED_TRACE(folder);
  auto found = tree.find(folder);
  ASSERT_NE(found, tree.end());
  const std::vector<Listed>& listed = found->second;
  ASSERT_EQ(listed.size(), entries.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    const FatNode& node = entries[i];
    std::string shortPath =
        (shortFolder == "::/" ? shortFolder : shortFolder + "/") + node.ShortName;
    SCOPED_TRACE(shortPath);
    EXPECT_EQ(listed[i].ShortName, node.ShortName);
    EXPECT_EQ(listed[i].LongName, AsMtoolsShows(node.LongName));
    EXPECT_EQ(listed[i].When, WhenOf(node.Stamp));
    if (IsFolder(node)) {
      EXPECT_EQ(listed[i].Size, "<DIR>");
      std::string path = (folder == "::/" ? folder : folder + "/") +
                         (node.LongName.empty() ? node.ShortName : node.LongName);
      ExpectListed(image, tree, node.Entries, path, shortPath);
      continue;
    }
    EXPECT_EQ(listed[i].Size, std::to_string(node.Bytes.size()));
    RunResult typed = RunTool("mtype", {"-i", image, shortPath});
    EXPECT_EQ(typed.Status, 0) << typed.Err;
    EXPECT_TRUE(typed.Out == node.Bytes) << "mtype gives " << typed.Out.size() << " bytes";
  }
}

void ExpectFsckClean(const std::string& image) {
  RunResult run = RunTool("fsck.fat", {"-n", "-V", image});
  EXPECT_EQ(run.Status, 0) << run.Out << run.Err;
  // The version, "Starting check/repair pass.", "Starting verification pass." and the summary.
  std::istringstream lines(run.Out);
  for (std::string line; std::getline(lines, line);) {
    bool expected = line.rfind("fsck.fat ", 0) == 0 || line.rfind("Starting ", 0) == 0 ||
                    line.rfind(image + ": ", 0) == 0;
    EXPECT_TRUE(expected) << "fsck.fat says: " << line;
  }
}

TEST(FatImageTools, FsckFindsEveryPresetsImageClean) {
  TempDir dir;
  for (const FloppyFormat& format : FloppyFormats) {
    SCOPED_TRACE(format.Name);
    ExpectFsckClean(SavedImage(dir, format.Name, WrittenImage(format, SampleVolume(format))));
  }
}

TEST(FatImageTools, FsckFindsFullAndEmptyImagesClean) {
  TempDir dir;
  const FloppyFormat& format = *FindFloppyFormat("1.44M");
  Medium medium = MediumOfFormat(format);
  FatVolume empty;
  ExpectFsckClean(SavedImage(dir, "empty.img", WrittenImage(format, empty)));
  FatVolume full;
  full.Label = "FULL";
  std::vector<FatNode> many;
  for (int i = 0; i < 2000; ++i) many.push_back(FileNode("F" + std::to_string(i) + ".D", "x"));
  full.Root = {FolderNode("MANY", many)};
  for (uint32_t i = 1; i + 2 < medium.RootEntries; ++i) {
    full.Root.push_back(FileNode("R" + std::to_string(i), ""));
  }
  uint32_t left = medium.Clusters - 2000 - static_cast<uint32_t>(FolderClusters(2000, 512));
  full.Root.push_back(FileNode("LAST.BIN", PatternBytes(left * 512ull, 9)));
  ExpectFsckClean(SavedImage(dir, "full.img", WrittenImage(format, full)));
}

TEST(FatImageTools, MtoolsListsAndTypesWhatWeWrote) {
  TempDir dir;
  for (const char* name : {"160K", "720K", "1.44M", "2.88M"}) {
    SCOPED_TRACE(name);
    const FloppyFormat& format = *FindFloppyFormat(name);
    FatVolume volume = SampleVolume(format);
    std::string image = SavedImage(dir, name, WrittenImage(format, volume));
    ExpectListed(image, ListedTree(image), volume.Root, "::/", "::/");
    RunResult info = RunTool("minfo", {"-i", image, "::"});
    EXPECT_NE(info.Out.find("serial number: 1234ABCD"), std::string::npos) << info.Out;
    EXPECT_NE(info.Out.find("disk label=\"FLOPPY 01  \""), std::string::npos) << info.Out;
    EXPECT_NE(info.Out.find("sectors per fat: " + std::to_string(format.FatSectors)),
              std::string::npos);
    // The long names lead to the short names we stored, the one-character extension included
    // (which mshortname prints without its dot).
    RunResult shortName = RunTool(
        "mshortname",
        {"-i", image, "::/notes for the caf\xC3\xA9 menu.txt", "::/DOCS/read me first.txt"});
    EXPECT_EQ(shortName.Out, "::/NOTESF~1.TXT\n::/DOCS/READ_M~1.TXT\n") << shortName.Err;
  }
}

TEST(FatImageTools, OurReaderReadsWhatMtoolsWrites) {
  TempDir dir;
  std::string image = dir / "mtools.img";
  WriteFile(dir / "a long name.txt", PatternBytes(3000, 1));
  WriteFile(dir / "FOO.D", "one");
  WriteFile(dir / "empty", "");
  RunResult made =
      RunTool("mformat", {"-C", "-i", image, "-f", "720", "-v", "MTOOLS", "-N", "0A0B0C0D", "::"});
  ASSERT_EQ(made.Status, 0) << made.Err;
  ASSERT_EQ(RunTool("mmd", {"-i", image, "::/SUB"}).Status, 0);
  ASSERT_EQ(
      RunTool("mcopy", {"-i", image, dir / "a long name.txt", dir / "FOO.D", "::/SUB"}).Status, 0);
  ASSERT_EQ(RunTool("mcopy", {"-i", image, dir / "empty", "::/"}).Status, 0);
  std::string bytes = ReadFile(image);
  ImageReading reading = ReadBack(std::vector<uint8_t>(bytes.begin(), bytes.end()));
  EXPECT_EQ(reading.Volume.Label, "MTOOLS");
  EXPECT_EQ(reading.Volume.Serial, 0x0A0B0C0Du);
  const FatNode* named = FindEntry(reading.Volume.Root, "\\SUB\\ALONGN~1.TXT");
  ASSERT_NE(named, nullptr);
  EXPECT_EQ(named->LongName, "a long name.txt");
  EXPECT_TRUE(named->Bytes == PatternBytes(3000, 1));
  const FatNode* foo = FindEntry(reading.Volume.Root, "\\SUB\\FOO.D");
  ASSERT_NE(foo, nullptr);
  EXPECT_EQ(foo->Bytes, "one");
  ASSERT_NE(FindEntry(reading.Volume.Root, "\\EMPTY"), nullptr);
}

}  // namespace
