#include "platform/posix/posix_clock.h"

#include <stdlib.h>

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <limits>
#include <optional>
#include <string>
#include <tuple>

#include <gtest/gtest.h>

namespace zarpel {
namespace {

TEST(PosixClockTest, AReadingIsADateAndTime) {
  const std::time_t before = std::time(nullptr);
  const std::optional<ClockReading> read = PosixClock().now();
  ASSERT_TRUE(read.has_value());
  const ClockReading& now = *read;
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
    utc = clock.now().value();
    ::setenv("TZ", "ZZZ-10", 1);  // ten hours east of UTC
    east = clock.now().value();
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

// The host's clock as a test sets it: `gHostError` 0 gives `gHostTime`.
std::timespec gHostTime{};
int gHostError = 0;

int readHostClock(std::timespec* instant) {
  if (gHostError != 0) {
    errno = gHostError;
    return -1;
  }
  *instant = gHostTime;
  return 0;
}

// Whatever the width of the host's time_t was, a date past 2038 is a date,
// and a clock that cannot be read or a date with no local time is no
// reading: never the epoch or 1980 in its place.
TEST(PosixClockTest, GivesTheHostsDateOrNothing) {
  const char* former = std::getenv("TZ");
  const std::optional<std::string> saved = former ? std::optional<std::string>(former) : std::nullopt;
  ::setenv("TZ", "UTC0", 1);
  struct Case {
    const char* what;
    std::int64_t seconds;
    int error;
    std::optional<ClockReading> expected;
  };
  const Case cases[] = {
      {"2024", 1'732'828'065, 0, ClockReading{2024, 11, 28, 21, 7, 45, 25}},
      {"the last second of 32 bits", 2'147'483'647, 0, ClockReading{2038, 1, 19, 3, 14, 7, 25}},
      {"past 2038", 2'208'988'800, 0, ClockReading{2040, 1, 1, 0, 0, 0, 25}},
      {"past 2106", 4'354'819'200, 0, ClockReading{2108, 1, 1, 0, 0, 0, 25}},
      {"the clock cannot be read (EOVERFLOW)", 0, EOVERFLOW, std::nullopt},
      {"the clock cannot be read (EINVAL)", 0, EINVAL, std::nullopt},
      {"a year no tm holds", std::numeric_limits<std::int64_t>::max(), 0, std::nullopt},
  };
  PosixClock clock(readHostClock);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gHostTime = std::timespec{};
    gHostTime.tv_sec = static_cast<std::time_t>(c.seconds);
    gHostTime.tv_nsec = 250'000'000;
    gHostError = c.error;
    const std::optional<ClockReading> reading = clock.now();
    ASSERT_EQ(reading.has_value(), c.expected.has_value());
    if (!reading) continue;
    const ClockReading& r = *reading;
    const ClockReading& e = *c.expected;
    EXPECT_EQ(std::make_tuple(r.year, r.month, r.day, r.hour, r.minute, r.second, r.hundredths),
              std::make_tuple(e.year, e.month, e.day, e.hour, e.minute, e.second, e.hundredths));
  }
  if (saved) {
    ::setenv("TZ", saved->c_str(), 1);
  } else {
    ::unsetenv("TZ");
  }
  ::tzset();
}

}  // namespace
}  // namespace zarpel
