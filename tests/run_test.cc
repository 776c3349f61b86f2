// Whole runs of the built floppack: the start-up lines, the command line and its errors, the
// close-down, and Logs small enough to derive by hand.
#include <regex>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tests/test_support.h"

namespace {

struct ToolRun {
  RunResult result;
  std::string log;  // the Log file's text, when log-file.nam named one
};

// Runs floppack in `dir` with a fixed clock; `logName` empty means no log-file.nam.
ToolRun Floppack(const TempDir& dir, const std::vector<std::string>& args,
                 std::map<std::string, std::string> env = {},
                 const std::string& logName = "run.log") {
  if (!logName.empty()) WriteFile(dir / "log-file.nam", logName + "\r\n");
  RunOptions options;
  options.Cwd = dir.Path();
  options.Env = std::move(env);
  if (options.Env.count("FLOPPACK_CLOCK") == 0) options.Env["FLOPPACK_CLOCK"] = "09:05:03.07";
  ToolRun run;
  run.result = RunProgram(FloppackBinary(), args, options);
  if (!logName.empty()) run.log = ReadFile(dir / logName);
  return run;
}

// The directory of the worked start-up example: 40 files of 900 clusters of 1024 bytes in OUT,
// initial files of 13 clusters in BOOT.
void MakeStartUpExample(const TempDir& dir) {
  for (int i = 0; i < 40; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "OUT/F%02d.DOC", i);
    MakeSparseFile(dir / name, (i < 20 ? 22 : 23) * 1024 - 100);
  }
  MakeSparseFile(dir / "OUT/README.TXT", 5000);  // not *.DOC
  MakeSparseFile(dir / "BOOT/IO.SYS", uint64_t{8} * 1024);
  MakeSparseFile(dir / "BOOT/MSDOS.SYS", 4 * 1024 + 1);
}

const char StartUpExample[] =
    "Start time:\t09:05:03.07\r\n"
    "MainPath = \tOUT\r\n"
    "InitPath = \tBOOT\r\n"
    "\r\n"
    "MainMask = \t*.DOC\r\n"
    "InitMask = \t*.SYS\r\n"
    "\r\n"
    "ClusterSize     =\t1024\r\n"
    "ClustersPerDisk =\t713\r\n"
    "InitClusters    =\t700\r\n"
    "\r\n"
    "900 clusters in 40 files: 2 floppies is optimal.\r\n"
    "\r\n";

TEST(WholeRun, StartUpLinesOfTheWorkedExampleInAFileAndOnStandardOutput) {
  TempDir dir;
  MakeStartUpExample(dir);
  const std::vector<std::string> args = {"OUT", "*.DOC", "a", "BOOT", "*.SYS"};
  ToolRun inFile = Floppack(dir, args, {{"FLOPPACK_DRIVE_A", "720K"}});
  EXPECT_EQ(inFile.result.Status, 0);
  EXPECT_EQ(inFile.result.Out, "");
  EXPECT_EQ(inFile.result.Err, "");
  EXPECT_EQ(inFile.log.substr(0, sizeof StartUpExample - 1), StartUpExample);

  TempDir dir2;
  MakeStartUpExample(dir2);
  ToolRun onStdout = Floppack(dir2, args, {{"FLOPPACK_DRIVE_A", "720K"}}, "");
  EXPECT_EQ(onStdout.result.Status, 0);
  EXPECT_EQ(onStdout.result.Out, inFile.log);
}

TEST(WholeRun, LogEndsWithTheClosingLines) {
  TempDir dir;
  MakeStartUpExample(dir);
  ToolRun run =
      Floppack(dir, {"OUT", "*.DOC", "A", "BOOT", "*.SYS"}, {{"FLOPPACK_DRIVE_A", "720K"}});
  std::vector<std::string> lines = LogLines(run.log);
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(run.log.substr(run.log.size() - 2), "\r\n");
  EXPECT_EQ(lines[lines.size() - 3], "");
  EXPECT_EQ(lines[lines.size() - 2], "Start time:\t09:05:03.07");
  EXPECT_EQ(lines[lines.size() - 1], "Stop time:\t09:05:03.07");
  // The report accounts for every file exactly once, each floppy block well formed.
  std::regex fileLine("\t[^\t]{12}: [0-9]+");
  int files = 0;
  for (const std::string& line : lines) files += std::regex_match(line, fileLine) ? 1 : 0;
  EXPECT_EQ(files, 40);
}

TEST(WholeRun, NoFilesToDistribute) {
  // Every line follows by hand: no file gives an empty Ordering, which needs 1 floppy and is
  // perfect at once.
  TempDir dir;
  ToolRun run = Floppack(dir, {"EMPTY", "*.*", "A"}, {{"FLOPPACK_CLOCK", "00:00:00.00"}});
  EXPECT_EQ(run.result.Status, 0);
  EXPECT_EQ(run.log,
            "Start time:\t00:00:00.00\r\n"
            "MainPath = \tEMPTY\r\n"
            "InitPath = \t\r\n"
            "\r\n"
            "MainMask = \t*.*\r\n"
            "InitMask = \t\r\n"
            "\r\n"
            "ClusterSize     =\t512\r\n"
            "ClustersPerDisk =\t2847\r\n"
            "InitClusters    =\t2847\r\n"
            "\r\n"
            "0 clusters in 0 files: 0 floppies is optimal.\r\n"
            "\r\n"
            "Generation 1: Best score = 1000000 (1 floppies); mean score = 1000000\r\n"
            "The optimized ordering needs 1 floppies.\r\n"
            "Score is 1000000\r\n"
            "Floppy 1: 0 files.\r\n"
            "0 clusters (0%) used on this floppy.\r\n"
            "\r\n"
            "This optimized ordering needs 1 floppies; optimal is 0\r\n"
            "\r\n"
            "Start time:\t00:00:00.00\r\n"
            "Stop time:\t00:00:00.00\r\n");
}

TEST(WholeRun, OneFileWithInitialFilesAndALongMask) {
  // One file: every Ordering is the same, and it fits beside the initial files, so generation
  // 1 is perfect. The mask of 13 characters shows cut to 12.
  TempDir dir;
  MakeSparseFile(dir / "D/ONLY.DAT", 3000);
  MakeSparseFile(dir / "D/empty.dat", 0);
  MakeSparseFile(dir / "I/BOOT.BIN", 1024);
  ToolRun run = Floppack(dir, {"D", "*.DAT", "B", "I", "*.BIN........"},
                         {{"FLOPPACK_DRIVE_B", "360K"}, {"FLOPPACK_CLOCK", "12:34:56.78"}});
  EXPECT_EQ(run.result.Status, 0);
  EXPECT_EQ(run.log,
            "Start time:\t12:34:56.78\r\n"
            "MainPath = \tD\r\n"
            "InitPath = \tI\r\n"
            "\r\n"
            "MainMask = \t*.DAT\r\n"
            "InitMask = \t*.BIN.......\r\n"
            "\r\n"
            "ClusterSize     =\t1024\r\n"
            "ClustersPerDisk =\t354\r\n"
            "InitClusters    =\t353\r\n"
            "\r\n"
            "3 clusters in 1 files: 1 floppies is optimal.\r\n"
            "\r\n"
            "Generation 1: Best score = 1000000 (1 floppies); mean score = 1000000\r\n"
            "The optimized ordering needs 1 floppies.\r\n"
            "Score is 1000000\r\n"
            "Floppy 1: 1 files.\r\n"
            "\tONLY.DAT    : 3\r\n"
            "3 clusters (1%) used on this floppy.\r\n"
            "\r\n"
            "This optimized ordering needs 1 floppies; optimal is 1\r\n"
            "\r\n"
            "Start time:\t12:34:56.78\r\n"
            "Stop time:\t12:34:56.78\r\n");
}

TEST(WholeRun, FourParametersScanTheInitialFilesWithAnEmptyMask) {
  TempDir dir;
  MakeSparseFile(dir / "D/A", 512);
  MakeSparseFile(dir / "I/BIG", 100000);
  ToolRun run = Floppack(dir, {"D", "*", "A", "I"}, {{"FLOPPACK_DRIVE_A", "1,512,10"}});
  EXPECT_EQ(run.result.Status, 0);
  std::vector<std::string> lines = LogLines(run.log);
  ASSERT_GT(lines.size(), 12u);
  EXPECT_EQ(lines[2], "InitPath = \tI");
  EXPECT_EQ(lines[5], "InitMask = \t");
  EXPECT_EQ(lines[9], "InitClusters    =\t10");  // the empty mask matched nothing
}

TEST(WholeRun, DriveLettersByTheirFirstCharacter) {
  struct Case {
    const char* drive;
    int status;
  };
  const Case cases[] = {{"a:", 0},  {"A", 0},   {"b", 0},  {"Bx", 0},
                        {"C", 201}, {"1", 201}, {":", 201}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.drive);
    TempDir dir;
    MakeSparseFile(dir / "D/X", 10);
    ToolRun run = Floppack(dir, {"D", "*", c.drive});
    EXPECT_EQ(run.result.Status, c.status);
    if (c.status == 201) {
      EXPECT_EQ(run.result.Out, "Runtime error 201 at 0001:0002.\r\n");
      EXPECT_EQ(run.result.Err, std::string("floppack: drive '") + c.drive +
                                    "' is neither A nor B; name drive A or B as the third "
                                    "parameter\n");
      EXPECT_EQ(run.log, "Start time:\t09:05:03.07\r\n");
    }
  }
}

TEST(WholeRun, RunTimeErrorsOfTheStartUp) {
  const std::string startLine = "Start time:\t09:05:03.07\r\n";
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    std::string out;
    std::string errPattern;
    std::string log;
  };
  const Case cases[] = {
      {"no parameters",
       {},
       {},
       "Runtime error 201 at 0001:0001.\r\n",
       "floppack: MainPath, MainMask and the drive letter are required; run it as 'floppack "
       "MainPath MainMask Drive \\[InitPath \\[InitMask\\]\\]' \\(see floppack --help\\)\n",
       startLine},
      {"two parameters",
       {"D", "*"},
       {},
       "Runtime error 201 at 0001:0001.\r\n",
       "are required",
       startLine},
      {"a drive that is not ready",
       {"D", "*", "A"},
       {{"FLOPPACK_DRIVE_A", "/no/such/image"}},
       "Runtime error 152 at 0001:0003.\r\n",
       "floppack: drive A: is not ready: FLOPPACK_DRIVE_A names '/no/such/image', which cannot "
       "be read: No such file or directory; set FLOPPACK_DRIVE_A to a preset .*\n",
       startLine},
      {"initial files of more than a floppy",
       {"D", "*", "A", "I", "P*"},
       {{"FLOPPACK_DRIVE_A", "1,512,4"}},
       "Runtime error 201 at 0001:0004.\r\n",
       "floppack: the initial files 'P\\*' in 'I' take 6 clusters, more than the 4 of floppy 1; "
       "leave some of them out\n",
       startLine},
      {"an initial file larger than a floppy",
       {"D", "*", "A", "I", "BIG.*"},
       {{"FLOPPACK_DRIVE_A", "1,512,4"}},
       "Runtime error 201 at 0002:0002.\r\n",
       "file 'I/BIG.BIN' needs 5 clusters of 512 bytes",
       startLine},
      {"a main file larger than a floppy",
       {"D", "*.*", "A"},
       {{"FLOPPACK_DRIVE_A", "1,512,2"}},
       "Runtime error 201 at 0002:0002.\r\n",
       "file 'D/X' needs 3 clusters of 512 bytes",
       startLine +
           "MainPath = \tD\r\nInitPath = \t\r\n\r\nMainMask = \t*.*\r\nInitMask = \t\r\n\r\n"
           "ClusterSize     =\t512\r\nClustersPerDisk =\t2\r\nInitClusters    =\t2\r\n\r\n"},
      {"a cluster size of 0",
       {"D", "*.*", "A"},
       {{"FLOPPACK_DRIVE_A", "128,512,713"}},
       "Runtime error 200 at 0002:0004.\r\n",
       "cluster size is 0 bytes",
       startLine +
           "MainPath = \tD\r\nInitPath = \t\r\n\r\nMainMask = \t*.*\r\nInitMask = \t\r\n\r\n"
           "ClusterSize     =\t0\r\nClustersPerDisk =\t713\r\nInitClusters    =\t713\r\n\r\n"},
      {"a malformed clock",
       {"D", "*", "A"},
       {{"FLOPPACK_CLOCK", "9:05"}},
       "Runtime error 201 at 0005:0002.\r\n",
       "FLOPPACK_CLOCK is '9:05'",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    MakeSparseFile(dir / "D/X", 1500);
    MakeSparseFile(dir / "I/BIG.BIN", 2048 + 1);
    MakeSparseFile(dir / "I/P1", 1500);
    MakeSparseFile(dir / "I/P2", 1500);
    ToolRun run = Floppack(dir, c.args, c.env);
    EXPECT_EQ(run.result.Out, c.out);
    EXPECT_EQ(run.result.Status, std::stoi(c.out.substr(14, 3)));
    EXPECT_TRUE(std::regex_search(run.result.Err, std::regex(c.errPattern))) << run.result.Err;
    EXPECT_EQ(std::count(run.result.Err.begin(), run.result.Err.end(), '\n'), 1);
    EXPECT_EQ(run.log, c.log);
  }
}

TEST(WholeRun, RunTimeErrorFollowsTheLogOnStandardOutput) {
  TempDir dir;
  ToolRun run = Floppack(dir, {"D"}, {}, "");
  EXPECT_EQ(run.result.Status, 201);
  EXPECT_EQ(run.result.Out, "Start time:\t09:05:03.07\r\nRuntime error 201 at 0001:0001.\r\n");
}

TEST(WholeRun, ClusterSizeZeroWithoutNonemptyFilesCompletes) {
  TempDir dir;
  MakeSparseFile(dir / "D/EMPTY", 0);
  ToolRun run = Floppack(dir, {"D", "*", "A"}, {{"FLOPPACK_DRIVE_A", "128,512,713"}});
  EXPECT_EQ(run.result.Status, 0);
  EXPECT_NE(run.log.find("ClusterSize     =\t0\r\n"), std::string::npos);
  EXPECT_NE(run.log.find("0 clusters in 0 files: 0 floppies is optimal.\r\n"), std::string::npos);
}

TEST(WholeRun, HelpAndVersionLeaveTheLogAlone) {
  TempDir dir;
  ToolRun help = Floppack(dir, {"--help"});
  EXPECT_EQ(help.result.Status, 0);
  for (const char* needle :
       {"MainPath", "MainMask", "Drive", "InitPath", "InitMask", "log-file.nam", "FLOPPACK_DRIVE_A",
        "FLOPPACK_DRIVE_B", "FLOPPACK_CLOCK", "S,B,T", "1.44M", "Exit status", "Example"}) {
    EXPECT_NE(help.result.Out.find(needle), std::string::npos) << needle;
  }
  EXPECT_FALSE(FileExists(dir / "run.log"));
  ToolRun version = Floppack(dir, {"--version"});
  EXPECT_EQ(version.result.Status, 0);
  EXPECT_TRUE(
      std::regex_match(version.result.Out, std::regex("floppack [0-9]+\\.[0-9]+\\.[0-9]+\n")));
  EXPECT_FALSE(FileExists(dir / "run.log"));
  // With more parameters --help is a path like any other.
  ToolRun notHelp = Floppack(dir, {"--help", "*"});
  EXPECT_EQ(notHelp.result.Status, 201);
}

}  // namespace
