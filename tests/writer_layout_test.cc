// How floppack-write lays a plan onto floppies, in-process: the format a Log's geometry names, the
// physical checks of each floppy, the names of images and stored files, the progress bar, and the
// command line.
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "writer/layout.h"
#include "writer/progress.h"
#include "writer/write_main.h"

namespace {

TEST(WriterLayout, EveryPresetIsFoundByItsClusters) {
  for (const FloppyFormat& format : FloppyFormats) {
    SCOPED_TRACE(format.Name);
    EXPECT_EQ(MatchingFormat(static_cast<uint16_t>(ClusterBytes(format)), format.Clusters),
              &format);
  }
  EXPECT_EQ(MatchingFormat(1024, 712), nullptr);  // one cluster short of 720K
  EXPECT_EQ(MatchingFormat(512, 713), nullptr);   // 720K's count, 1.2M's cluster size
  EXPECT_EQ(MatchingFormat(1024, 40), nullptr);
  EXPECT_EQ(ImageBytes(*FindFloppyFormat("1.44M")), 1474560u);
  EXPECT_EQ(ImageBytes(*FindFloppyFormat("720K")), 737280u);
}

TEST(WriterLayout, ImageNamesAreWideEnoughForTheCount) {
  const struct {
    size_t K, Count;
    bool Indexed;
    const char* Name;
  } cases[] = {
      {1, 1, false, "floppy-01.img"},       {7, 9, false, "floppy-07.img"},
      {10, 99, false, "floppy-10.img"},     {1, 100, false, "floppy-001.img"},
      {100, 100, false, "floppy-100.img"},  {12, 1000, false, "floppy-0012.img"},
      {1, 3, true, "DSKA0000.IMG"},         {3, 3, true, "DSKA0002.IMG"},
      {10000, 10000, true, "DSKA9999.IMG"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(ImageName(c.K, c.Count, c.Indexed), c.Name);
  }
}

TEST(WriterLayout, NamesAreStoredInCapitalsAndDeviceNamesAreRefused) {
  EXPECT_EQ(StoredName("readme.txt"), "README.TXT");
  EXPECT_EQ(StoredName("Mixed~1.Txt"), "MIXED~1.TXT");
  EXPECT_EQ(StoredName("$ABC_{1}.()"), "$ABC_{1}.()");
  const struct {
    const char* Name;
    bool Storable;
  } cases[] = {
      {"README.TXT", true}, {"COM5", true},       {"CONFIG.SYS", true}, {"LPT5.X", true},
      {"CONX", true},       {"-@^_`{}~.X", true}, {"CLOCK$", true},     {"CON", false},
      {"AUX.TXT", false},   {"NUL", false},       {"COM1.BAT", false},  {"LPT4", false},
      {"PRN.X", false},     {"A'B.TXT", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(UnstorableReason(c.Name).empty(), c.Storable);
  }
}

SourceFile File(const std::string& name, uint64_t size) {
  return SourceFile{name, "D/" + name, size};
}

// n files of one cluster each on one floppy.
WritePlan Plan(size_t n) {
  WritePlan plan{{{}}, 0};
  for (size_t i = 0; i < n; ++i) plan.Floppies[0].push_back(File("F" + std::to_string(i), 1));
  return plan;
}

TEST(WriterLayout, RootDirectoryEntriesOfEachFormatAreCounted) {
  const struct {
    const char* Format;
    size_t Files;
    bool Fits;
  } cases[] = {
      {"720K", 112, true},  {"720K", 113, false}, {"1.44M", 224, true}, {"1.44M", 225, false},
      {"360K", 113, false}, {"160K", 64, true},   {"160K", 65, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Format) + " " + std::to_string(c.Files));
    std::vector<std::string> problems = CheckFloppies(Plan(c.Files), *FindFloppyFormat(c.Format));
    EXPECT_EQ(problems.empty(), c.Fits);
  }
  std::vector<std::string> problems = CheckFloppies(Plan(113), *FindFloppyFormat("720K"));
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0],
            "floppy 1 of 1: its 113 files need as many root-directory entries, and a 720K floppy "
            "has 112");
}

TEST(WriterLayout, ClustersAreCountedInTheFormatsOwnClusters) {
  const FloppyFormat& k720 = *FindFloppyFormat("720K");
  WritePlan plan{{{File("A.DAT", uint64_t{713} * 1024)},
                  {File("B.DAT", uint64_t{713} * 1024 + 1)},
                  {File("C", 1)}},
                 0};
  EXPECT_EQ(FloppyClusters(plan.Floppies[0], k720), 713u);
  EXPECT_EQ(FloppyClusters(plan.Floppies[1], k720), 714u);
  std::vector<std::string> problems = CheckFloppies(plan, k720);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0],
            "floppy 2 of 3: its files take 714 clusters of 1024 bytes, and a 720K floppy has 713");
  // The same bytes in 512-byte clusters: 1426 and 1427, both within 1.44M's 2847.
  EXPECT_TRUE(CheckFloppies(plan, *FindFloppyFormat("1.44M")).empty());
}

TEST(WriterLayout, NamesThatWouldMeetOnOneFloppyAreRefused) {
  WritePlan plan{{{File("IO.SYS", 10), File("readme.txt", 10), File("README.TXT", 10)},
                  {File("io.sys", 10), File("AUX.TXT", 10)}},
                 1};
  std::vector<std::string> problems = CheckFloppies(plan, *FindFloppyFormat("1.44M"));
  EXPECT_EQ(problems,
            (std::vector<std::string>{
                "floppy 1 of 2: 'D/readme.txt' and 'D/README.TXT' would both be stored as "
                "'README.TXT'",
                "floppy 2 of 2: 'D/AUX.TXT' cannot be stored as 'AUX.TXT': 'AUX' is the name of a "
                "DOS device"}));
}

TEST(WriterLayout, ProgressBarFillsInProportion) {
  EXPECT_EQ(ProgressBar(0, 10, 10), "[          ]   0%");
  EXPECT_EQ(ProgressBar(5, 10, 10), "[#####     ]  50%");
  EXPECT_EQ(ProgressBar(10, 10, 10), "[##########] 100%");
  EXPECT_EQ(ProgressBar(0, 0, 4), "[####] 100%");
}

TEST(WriterCommandLine, ReadsBothModesAndRefusesWhatDoesNotFit) {
  const struct {
    std::vector<const char*> Args;
    const char* Problem;  // "" when the command line is good
  } cases[] = {
      {{"run.log", "--images", "out"}, ""},
      {{"--images=out", "-", "--indexed", "--format", "720k"}, ""},
      {{"run.log", "--device", "/dev/fd0", "--base", "/src"}, ""},
      {{"--images", "-out", "--", "--log"}, ""},
      {{}, "no Log is named"},
      {{"run.log"}, "name either '--images DIR' or '--device PATH'"},
      {{"run.log", "--images", "a", "--device", "b"},
       "name either '--images DIR' or '--device PATH'"},
      {{"run.log", "--images"}, "'--images' needs a value"},
      {{"run.log", "--images", "a", "--images", "b"}, "'--images' is given twice"},
      {{"run.log", "--device", "d", "--indexed"},
       "'--indexed' names images, so it goes with '--images DIR'"},
      {{"run.log", "--images", "a", "--format", "1.6M"},
       "'1.6M' is not a format (160K 180K 320K 360K 720K 1.2M 1.44M 2.88M)"},
      {{"a.log", "b.log", "--images", "a"}, "'b.log' is a second Log; name one Log"},
      {{"run.log", "--image", "a"}, "'--image' is not an option of floppack-write"},
      {{"run.log", "--indexed=yes", "--images", "a"},
       "'--indexed' takes no value and is given once"},
  };
  for (const auto& c : cases) {
    std::string joined;
    for (const char* a : c.Args) joined += std::string(a) + " ";
    SCOPED_TRACE(joined);
    WriterOptions options;
    std::string problem;
    bool good = ReadOptions(static_cast<int>(c.Args.size()), c.Args.data(), &options, &problem);
    EXPECT_EQ(good, c.Problem[0] == '\0');
    EXPECT_EQ(problem, c.Problem);
  }
  WriterOptions options;
  std::string problem;
  const char* args[] = {"--images=out", "-", "--indexed", "--format", "720k"};
  ASSERT_TRUE(ReadOptions(5, args, &options, &problem));
  EXPECT_EQ(options.Log, "-");
  EXPECT_EQ(options.Images, "out");
  EXPECT_EQ(options.Format, "720k");
  EXPECT_TRUE(options.Indexed);
  const char* dashes[] = {"--images", "-out", "--", "--log"};
  ASSERT_TRUE(ReadOptions(4, dashes, &options, &problem));
  EXPECT_EQ(options.Images, "-out");
  EXPECT_EQ(options.Log, "--log");
}

}  // namespace
