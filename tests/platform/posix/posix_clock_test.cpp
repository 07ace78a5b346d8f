#include "platform/posix/posix_clock.h"

#include <stdlib.h>

#include <ctime>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace zarpel {
namespace {

TEST(PosixClockTest, AReadingIsADateAndTime) {
  const std::time_t before = std::time(nullptr);
  const ClockReading now = PosixClock().now();
  std::tm local{};
  ASSERT_NE(::localtime_r(&before, &local), nullptr);
  EXPECT_GE(now.year, local.tm_year + 1900);
  EXPECT_LE(now.year, local.tm_year + 1901);
  EXPECT_GE(now.month, 1);
  EXPECT_LE(now.month, 12);
  EXPECT_GE(now.day, 1);
  EXPECT_LE(now.day, 31);
  EXPECT_GE(now.hour, 0);
  EXPECT_LE(now.hour, 23);
  EXPECT_GE(now.minute, 0);
  EXPECT_LE(now.minute, 59);
  EXPECT_GE(now.second, 0);
  EXPECT_LE(now.second, 59);
  EXPECT_GE(now.hundredths, 0);
  EXPECT_LE(now.hundredths, 99);
}

// TZ is read at each reading, so a zone set while the server runs counts.
TEST(PosixClockTest, TheZoneIsRespected) {
  const char* former = std::getenv("TZ");
  const std::optional<std::string> saved = former ? std::optional<std::string>(former) : std::nullopt;
  PosixClock clock;
  ClockReading utc;
  ClockReading east;
  // Two readings a minute apart would differ by more than the zone.
  for (int attempt = 0; attempt < 3; ++attempt) {
    ::setenv("TZ", "UTC0", 1);
    utc = clock.now();
    ::setenv("TZ", "ZZZ-10", 1);  // ten hours east of UTC
    east = clock.now();
    if (utc.minute == east.minute) break;
  }
  if (saved) {
    ::setenv("TZ", saved->c_str(), 1);
  } else {
    ::unsetenv("TZ");
  }
  ::tzset();
  EXPECT_EQ(east.minute, utc.minute);
  EXPECT_EQ(east.hour, (utc.hour + 10) % 24);
}

}  // namespace
}  // namespace zarpel
