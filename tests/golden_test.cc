// Whole runs of the built floppack against reference Logs computed independently of this code:
// each case file says how to build the directory and run; the Log, standard output and the exit
// status must come out byte for byte.
#include <dirent.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tests/mini_json.h"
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
  Json spec = ParseJson(ReadFile(Golden(name, ".json")));
  SCOPED_TRACE(spec["about"].Text);
  TempDir dir;
  for (const Json& file : spec["files"].Items) {
    MakeSparseFile(dir / file.Items[0].Text, static_cast<uint64_t>(file.Items[1].Integer));
  }
  if (spec["log_file_nam"].Kind == Json::String) {
    WriteFile(dir / "log-file.nam", spec["log_file_nam"].Text);
  }
  RunOptions options;
  options.Cwd = dir.Path();
  for (const auto& [key, value] : spec["env"].Members) options.Env[key] = value.Text;
  std::vector<std::string> args;
  for (const Json& a : spec["argv"].Items) args.push_back(a.Text);

  RunResult run = RunProgram(FloppackBinary(), args, options);

  EXPECT_EQ(run.Status, std::stoi(ReadFile(Golden(name, ".status"))));
  EXPECT_EQ(run.Out, ReadFile(Golden(name, ".out")));
  if (FileExists(Golden(name, ".log"))) {
    EXPECT_EQ(ReadFile(dir / "run.log"), ReadFile(Golden(name, ".log")));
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
