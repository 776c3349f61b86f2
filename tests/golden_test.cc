// Whole runs of the built floppack against reference Logs computed independently of this code:
// each case file says how to build the directory and run; the Log, standard output and the exit
// status must come out byte for byte.
#include <dirent.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tests/test_support.h"

namespace {

std::vector<std::string> GoldenCases() {
  std::vector<std::string> names;
  if (DIR* dir = opendir(FLOPPACK_GOLDEN_DIR)) {
    while (struct dirent* e = readdir(dir)) {
      std::string name = e->d_name;
      if (name.size() > 5 && name.compare(name.size() - 5, 5, ".json") == 0) {
        names.push_back(name.substr(0, name.size() - 5));
      }
    }
    closedir(dir);
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string Golden(const std::string& name, const char* extension) {
  return std::string(FLOPPACK_GOLDEN_DIR) + "/" + name + extension;
}

class GoldenRun : public testing::TestWithParam<std::string> {};

TEST_P(GoldenRun, MatchesReferenceByteForByte) {
  const std::string name = GetParam();
  TempDir dir;
  GoldenCase golden = LayOutGolden(name, dir);
  SCOPED_TRACE(golden.About);
  RunOptions options;
  options.Cwd = dir.Path();
  options.Env = golden.Env;

  RunResult run = RunProgram(FloppackBinary(), golden.Args, options);

  EXPECT_EQ(run.Status, golden.Status);
  EXPECT_EQ(run.Out, golden.Out);
  if (FileExists(Golden(name, ".log"))) {
    EXPECT_EQ(ReadFile(dir / "run.log"), golden.Log);
  }
}

INSTANTIATE_TEST_SUITE_P(Golden, GoldenRun, testing::ValuesIn(GoldenCases()),
                         [](const testing::TestParamInfo<std::string>& info) {
                           std::string id = info.param;
                           std::replace(id.begin(), id.end(), '-', '_');
                           return id;
                         });

TEST(GoldenRun, CasesArePresent) { EXPECT_GE(GoldenCases().size(), 6u); }

}  // namespace
