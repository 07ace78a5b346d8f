/*
 * Rounds a clock reading to whole seconds and formats it as date and time. The formatters ignore
 * the hundredths, so rounding comes first, and both texts must come from the same rounded reading
 * to agree at midnight.
 */
#include "reply/date_line.h"

#include <cstdio>

namespace zarpel {

namespace {

int daysIn(int month, int year) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  // `month` must be 1 to 12, as it indexes the table. 2000 is a leap year, 1900 is not.
  return month == 2 && leap ? 29 : kDays[month - 1];
}

std::string twoDigits(int value) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d", value % 100);
  return text;
}

}  // namespace

ClockReading roundedToSecond(ClockReading r) {
  const bool up = r.hundredths >= 50;
  r.hundredths = 0;
  if (!up) return r;
  // Each step returns once nothing carries further: 12-31-1999 23:59:59.50 passes through them all
  // to 01-01-2000 00:00:00.
  if (++r.second < 60) return r;
  r.second = 0;
  if (++r.minute < 60) return r;
  r.minute = 0;
  if (++r.hour < 24) return r;
  r.hour = 0;
  if (++r.day <= daysIn(r.month, r.year)) return r;
  r.day = 1;
  if (++r.month <= 12) return r;
  r.month = 1;
  ++r.year;
  return r;
}

std::string dateText(const ClockReading& r) {
  // All four digits: the host's clock, unlike DOS's, runs past 2099.
  char year[8];
  std::snprintf(year, sizeof year, "%04d", r.year % 10000);
  return twoDigits(r.month) + "-" + twoDigits(r.day) + "-" + year;
}

std::string timeText(const ClockReading& r) {
  return twoDigits(r.hour) + ":" + twoDigits(r.minute) + ":" + twoDigits(r.second);
}

}  // namespace zarpel
