// Whole runs of the built floppack under valgrind's memcheck: no invalid read or write, no use of
// an uninitialised value, and the Log byte for byte as without it; a complete run also loses no
// block (definitely or indirectly). A run-time error ends the run where it stands, releasing
// nothing, so its runs are checked for errors alone.
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tests/test_support.h"

namespace {

// valgrind on PATH, or "".
std::string Valgrind() {
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
  for (size_t start = 0; start <= dirs.size();) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string candidate = dirs.substr(start, end - start) + "/valgrind";
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return "";
}

constexpr int ValgrindFound = 99;  // valgrind's exit status when it found an error or a leak

RunResult UnderValgrind(const TempDir& dir, const std::vector<std::string>& args,
                        const std::map<std::string, std::string>& env, bool checkLeaks) {
  std::vector<std::string> command = {"--error-exitcode=" + std::to_string(ValgrindFound),
                                      checkLeaks ? "--leak-check=full" : "--leak-check=no",
                                      "--errors-for-leak-kinds=definite,indirect",
                                      "--show-leak-kinds=definite,indirect",
                                      "--track-origins=yes",
                                      "--log-file=" + (dir / "valgrind.txt"),
                                      FloppackBinary()};
  command.insert(command.end(), args.begin(), args.end());
  RunOptions options;
  options.Cwd = dir.Path();
  options.Env = env;
  return RunProgram(Valgrind(), command, options);
}

TEST(Valgrind, WholeRunsAreCleanAndLoseNoBlock) {
  if (!Sanitizers().empty()) {
    GTEST_SKIP() << "valgrind cannot run a program built with the sanitizers (" << Sanitizers()
                 << "); the normal build runs this test";
  }
  ASSERT_NE(Valgrind(), "") << "valgrind is missing: scripts/install-deps installs it";

  struct Case {
    const char* golden;
    std::string logName;  // written to log-file.nam when not empty
    int status;
  };
  const Case cases[] = {
      {"never-perfect", "", 0},  // all 250 generations, the report and the close-down
      {"stdout-720k", "", 0},    // the Log on standard output
      {"perfect-early", "/dev/full\r\n", 101},  // stopped at the first generation line
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.golden);
    TempDir dir;
    GoldenCase g = LayOutGolden(c.golden, dir);
    if (!c.logName.empty()) WriteFile(dir / "log-file.nam", c.logName);
    RunResult r = UnderValgrind(dir, g.Args, g.Env, c.status == 0);
    EXPECT_EQ(r.Status, c.status) << ReadFile(dir / "valgrind.txt");
    if (c.status == 0) {
      EXPECT_EQ(r.Out, g.Out);
      EXPECT_EQ(ReadFile(dir / "run.log"), g.Log);
    }
    EXPECT_NE(ReadFile(dir / "valgrind.txt").find("ERROR SUMMARY: 0 errors"), std::string::npos)
        << ReadFile(dir / "valgrind.txt");
  }

  // A run-time error in the middle of the main scan: a file larger than a floppy.
  TempDir dir;
  MakeSparseFile(dir / "D/A", 100);
  MakeSparseFile(dir / "D/BIG", 3000);
  RunResult r =
      UnderValgrind(dir, {"D", "*", "A"},
                    {{"FLOPPACK_CLOCK", "09:05:03.07"}, {"FLOPPACK_DRIVE_A", "1,512,5"}}, false);
  EXPECT_EQ(r.Status, 201) << ReadFile(dir / "valgrind.txt");
  EXPECT_NE(ReadFile(dir / "valgrind.txt").find("ERROR SUMMARY: 0 errors"), std::string::npos)
      << ReadFile(dir / "valgrind.txt");
}

}  // namespace
