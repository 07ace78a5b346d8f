/*
 * Turns the host's local time into a reading; it never comes back empty.
 */
#include "platform/windows/windows_clock.h"

#include <windows.h>

namespace zarpel {

std::optional<ClockReading> WindowsClock::now() {
  SYSTEMTIME local{};
  ::GetLocalTime(&local);
  ClockReading reading;
  reading.year = local.wYear;
  reading.month = local.wMonth;
  reading.day = local.wDay;
  reading.hour = local.wHour;
  reading.minute = local.wMinute;
  // A second of 60 is held at 59.
  reading.second = local.wSecond > 59 ? 59 : local.wSecond;
  // Cut, not rounded: 999 ms gives 99, never 100.
  reading.hundredths = local.wMilliseconds / 10;
  return reading;
}

}  // namespace zarpel
