#include "driver/startup.h"

#include <cstdlib>
#include <regex>
#include <string>

#include "gtest/gtest.h"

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

TEST(StartUp, TimeStampOfTheHostClockHasTwoDigitsAField) {
  // A fixed clock shows in every Log of the whole-run tests; the host's time of day is any.
  unsetenv("FLOPPACK_CLOCK");
  const std::string stamp = TimeStamp().Text;
  EXPECT_TRUE(std::regex_match(stamp, std::regex("[0-2][0-9]:[0-5][0-9]:[0-5][0-9]\\.[0-9]{2}")))
      << stamp;
}

}  // namespace
