/*
 * Checks the date and time texts made from one clock reading, with the hundredths rounded to the
 * nearest second. Each case goes through dateLine, which rounds first and then formats the date as
 * month-day-year and the time in 24 hours. The table concentrates on the carry, from the second up
 * to the year, and on the length of February.
 */
#include "reply/date_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zarpel {
namespace {

ClockReading at(int year, int month, int day, int hour, int minute, int second, int hundredths) {
  return ClockReading{year, month, day, hour, minute, second, hundredths};
}

// The date line's two texts, from one reading rounded to the second.
std::string dateLine(const ClockReading& reading) {
  // Both texts must come from the one rounded reading. With 28 November 23:59:59.70, a date taken
  // from the raw reading would put 11-28 beside 00:00:00, a whole day off.
  const ClockReading rounded = roundedToSecond(reading);
  return dateText(rounded) + " " + timeText(rounded);
}

TEST(DateLine, RoundsOneReadingToTheNearestSecond) {
  struct Case {
    const char* name;
    ClockReading reading;
    std::string expected;
  };
  // The limit is 50 hundredths: 45.49 stays 45 and 45.50 becomes 46. At 31 December 2024
  // 23:59:59.70 the carry passes through second, minute, hour, day and month, and ends at
  // 01-01-2025 00:00:00. For the leap years, 2000 divides by 400 and has a 29 February; 2100
  // divides by 100 only and has none.
  const std::vector<Case> cases = {
      {"leading zeros", at(1980, 1, 2, 3, 4, 5, 0), "01-02-1980 03:04:05"},
      {"49 hundredths stay", at(2024, 11, 28, 21, 7, 45, 49), "11-28-2024 21:07:45"},
      {"50 hundredths round up", at(2024, 11, 28, 21, 7, 45, 50), "11-28-2024 21:07:46"},
      {"into the next minute", at(2024, 11, 28, 21, 7, 59, 70), "11-28-2024 21:08:00"},
      {"into the next hour", at(2024, 11, 28, 21, 59, 59, 99), "11-28-2024 22:00:00"},
      {"into the next day", at(2024, 11, 28, 23, 59, 59, 70), "11-29-2024 00:00:00"},
      {"into the next month", at(2024, 4, 30, 23, 59, 59, 50), "05-01-2024 00:00:00"},
      {"into the next year", at(2024, 12, 31, 23, 59, 59, 70), "01-01-2025 00:00:00"},
      {"23:59:59.49 stays", at(2024, 12, 31, 23, 59, 59, 49), "12-31-2024 23:59:59"},
      {"28 February of a leap year", at(2024, 2, 28, 23, 59, 59, 50), "02-29-2024 00:00:00"},
      {"29 February", at(2024, 2, 29, 23, 59, 59, 50), "03-01-2024 00:00:00"},
      {"28 February of a common year", at(2023, 2, 28, 23, 59, 59, 50), "03-01-2023 00:00:00"},
      {"28 February 2000, a leap year", at(2000, 2, 28, 23, 59, 59, 50), "02-29-2000 00:00:00"},
      {"last day of the last century", at(1999, 12, 31, 12, 0, 0, 0), "12-31-1999 12:00:00"},
      {"into the new century", at(1999, 12, 31, 23, 59, 59, 50), "01-01-2000 00:00:00"},
      {"last year of the DOS clock", at(2099, 12, 31, 23, 59, 58, 99), "12-31-2099 23:59:59"},
      {"carried into 2100", at(2099, 12, 31, 23, 59, 59, 61), "01-01-2100 00:00:00"},
      {"far past 2099", at(2150, 6, 15, 8, 0, 0, 0), "06-15-2150 08:00:00"},
      {"2100 is no leap year", at(2100, 2, 28, 23, 59, 59, 50), "03-01-2100 00:00:00"},
      {"the first four-digit year", at(1000, 1, 1, 0, 0, 0, 0), "01-01-1000 00:00:00"},
      {"the last", at(9999, 12, 31, 23, 59, 59, 0), "12-31-9999 23:59:59"},
  };
  for (const Case& c : cases) {
    // Names the row in a failure, since the loop shares one EXPECT line.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(dateLine(c.reading), c.expected);
  }
}

}  // namespace
}  // namespace zarpel
