#include "driver/startup.h"

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "driver/run_state.h"
#include "gtest/gtest.h"
#include "tests/test_support.h"

namespace {

TEST(StartUp, ZeroPad) {
  struct Case {
    int32_t value;
    uint16_t width;
    const char* text;
  };
  const Case cases[] = {
      {0, 2, "00"},          {7, 2, "07"},           {59, 2, "59"},
      {99, 2, "99"},         {123, 2, "123"},        {5, 0, "5"},
      {5, 12, "0000000000"}, {42, 10, "0000000042"}, {2147483647, 2, "2147483647"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_STREQ(ZeroPad(c.value, c.width).Text, c.text);
  }
}

TEST(StartUp, TimeStampAlwaysHasTwoDigitsAField) {
  const std::pair<const char*, const char*> cases[] = {{"09:05:03.07", "09:05:03.07"},
                                                       {"00:00:00.00", "00:00:00.00"},
                                                       {"23:59:59.99", "23:59:59.99"}};
  for (auto [clock, stamp] : cases) {
    setenv("FLOPPACK_CLOCK", clock, 1);
    EXPECT_STREQ(TimeStamp().Text, stamp);
  }
  unsetenv("FLOPPACK_CLOCK");
  EXPECT_EQ(std::string(TimeStamp().Text).size(), 11u);
}

// Runs OpenLog in a fresh directory holding log-file.nam with the given bytes (none when
// `content` is null) and tells which name the Log was opened under.
std::string LogNameFor(const char* content, size_t length, TempDir& dir) {
  char here[4096];
  if (getcwd(here, sizeof here) == nullptr) return "?";
  if (content != nullptr) WriteFile(dir / "log-file.nam", std::string(content, length));
  if (chdir(dir.Path().c_str()) != 0) return "?";
  TextFile log;
  OpenLog(&log);
  std::string name = log.Standard ? "<stdout>" : log.Name;
  CloseText(&log);
  if (chdir(here) != 0) return "?";
  return name;
}

TEST(StartUp, OpenLogTakesTheFirstLineOfLogFileNam) {
  const std::string eighty(80, 'L');
  const std::string twoHundred(200, 'M');
  struct Case {
    const char* what;
    std::string content;
    bool present;
    std::string name;
  };
  const Case cases[] = {
      {"no log-file.nam", "", false, "<stdout>"},
      {"empty", "", true, "<stdout>"},
      {"empty first line", "\r\nrun.log\r\n", true, "<stdout>"},
      {"CR LF", "run.log\r\nother\r\n", true, "run.log"},
      {"a Unix line", "run.log\nother\n", true, "run.log"},
      {"no line end", "run.log", true, "run.log"},
      {"Ctrl-Z",
       "run.log\x1a"
       "ignored",
       true, "run.log"},
      {"blanks kept", " run .log\r\n", true, " run .log"},
      {"79 characters", std::string(79, 'K') + "\r\n", true, std::string(79, 'K')},
      {"80 characters lose the last", eighty + "\r\n", true, std::string(79, 'L')},
      {"200 characters", twoHundred, true, std::string(79, 'M')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    EXPECT_EQ(LogNameFor(c.present ? c.content.data() : nullptr, c.content.size(), dir), c.name);
    if (c.name != "<stdout>") {
      EXPECT_TRUE(FileExists(dir / c.name));
    }
  }
}

}  // namespace
