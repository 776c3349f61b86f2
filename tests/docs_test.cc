// The documentation's examples are real runs: the README's and the manual page's example Logs must
// come out of the built tool as they stand.
#include <algorithm>
#include <filesystem>
#include <set>
#include <string>

#include "gtest/gtest.h"
#include "tests/test_support.h"

namespace {

// std::remove only moves the kept characters forward and returns their new end; erase then cuts
// off the leftover tail.
std::string WithoutCarriageReturns(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
  return text;
}

// The text of the first fenced block after `marker`.
std::string FencedBlockAfter(const std::string& text, const std::string& marker) {
  size_t at = text.find(marker);
  if (at == std::string::npos) return "<no marker>";
  size_t open = text.find("```\n", at);
  size_t close = text.find("\n```", open + 4);
  // Checked before either position is used: with no opening fence, open + 4 wraps round and the
  // second search starts at a meaningless place.
  if (open == std::string::npos || close == std::string::npos) return "<no block>";
  // Skips the four characters of the opening fence and keeps the newline before the closing one,
  // so the result ends in a newline like the tool's output.
  return text.substr(open + 4, close + 1 - (open + 4));
}

TEST(Docs, ReadmeStartsWithTheTwoCommands) {
  std::string readme = ReadFile(std::string(FLOPPACK_SOURCE_DIR) + "/README.md");
  EXPECT_EQ(FencedBlockAfter(readme, "# floppack"), "make run\nmake test\n");
}

TEST(Docs, ReadmeExampleLogIsARealRun) {
  std::string readme = ReadFile(std::string(FLOPPACK_SOURCE_DIR) + "/README.md");
  RunOptions options;
  options.Cwd = FLOPPACK_SOURCE_DIR;
  // A fixed drive size and clock make the Log the same on each run.
  options.Env = {{"FLOPPACK_DRIVE_A", "720K"}, {"FLOPPACK_CLOCK", "10:15:00.00"}};
  ASSERT_FALSE(FileExists(std::string(FLOPPACK_SOURCE_DIR) + "/log-file.nam"));
  RunResult run = RunProgram(FloppackBinary(), {"sample", "*.*", "A"}, options);
  EXPECT_EQ(run.Status, 0);
  EXPECT_EQ(FencedBlockAfter(readme, "<!-- example-log"), WithoutCarriageReturns(run.Out));
}

TEST(Docs, ManualPageExampleLogIsARealRun) {
  std::string page = ReadFile(std::string(FLOPPACK_SOURCE_DIR) + "/doc/floppack.1");
  size_t start = page.find(".ta 8n");
  // Moves to the line after the tab setting, where the example's text begins; it runs up to the
  // .fi request.
  start = page.find('\n', start) + 1;
  size_t end = page.find("\n.fi", start);
  std::string example = page.substr(start, end + 1 - start);
  // Takes out roff's zero-width escape, which does not show on the printed page. Each round
  // shortens the text by two characters, so the loop ends.
  for (size_t at; (at = example.find("\\&")) != std::string::npos;) example.erase(at, 2);

  TempDir dir;
  // In 512-byte clusters the files take 6, 5, 4 and 3, together 18. The drive set below has 10, so
  // the example needs more than one disk.
  MakeSparseFile(dir / "docs/REPORT.DOC", 3000);
  MakeSparseFile(dir / "docs/DATA.BIN", 2500);
  MakeSparseFile(dir / "docs/README", 2000);
  MakeSparseFile(dir / "docs/SETUP.EXE", 1500);
  RunOptions options;
  options.Cwd = dir.Path();
  options.Env = {{"FLOPPACK_DRIVE_A", "1,512,10"}, {"FLOPPACK_CLOCK", "14:30:00.00"}};
  RunResult run = RunProgram(FloppackBinary(), {"docs", "*.*", "A"}, options);
  EXPECT_EQ(run.Status, 0);
  EXPECT_EQ(example, WithoutCarriageReturns(run.Out));
}

// The folder map of "Working on it" names every folder of the tree, and only folders that exist.
TEST(Docs, ReadmeMapsEveryFolderOfTheTree) {
  const std::string source = FLOPPACK_SOURCE_DIR;
  std::string readme = ReadFile(source + "/README.md");
  size_t at = readme.find("## Working on it");
  ASSERT_NE(at, std::string::npos);
  std::set<std::string> mapped;
  // Steps through table rows that open with a backquoted name, from the heading to the end of the
  // README. The offset of 4 skips the newline, bar, blank and backquote.
  for (size_t line = readme.find("\n| `", at); line != std::string::npos;
       line = readme.find("\n| `", line + 1)) {
    size_t end = readme.find('`', line + 4);
    mapped.insert(readme.substr(line + 4, end - (line + 4)));
  }
  std::set<std::string> folders;
  for (const auto& entry : std::filesystem::directory_iterator(source)) {
    std::string name = entry.path().filename().string();
    // Hidden folders and the builds' own are not the tree's.
    if (entry.is_directory() && name[0] != '.' && name.rfind("build", 0) != 0) {
      // The slash matches the README's way of writing folders.
      folders.insert(name + "/");
    }
  }
  EXPECT_EQ(mapped, folders);
}

}  // namespace
