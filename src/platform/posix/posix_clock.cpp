#include "platform/posix/posix_clock.h"

#include <time.h>

namespace zarpel {

ClockReading PosixClock::now() {
  timespec instant{};
  ::clock_gettime(CLOCK_REALTIME, &instant);
  // localtime_r need not read TZ itself, unlike localtime.
  ::tzset();
  tm local{};
  if (::localtime_r(&instant.tv_sec, &local) == nullptr) return ClockReading{};
  ClockReading reading;
  reading.year = local.tm_year + 1900;
  reading.month = local.tm_mon + 1;
  reading.day = local.tm_mday;
  reading.hour = local.tm_hour;
  reading.minute = local.tm_min;
  // A leap second shows as 60; DOS's clock never does.
  reading.second = local.tm_sec > 59 ? 59 : local.tm_sec;
  reading.hundredths = static_cast<int>(instant.tv_nsec / 10'000'000);
  return reading;
}

}  // namespace zarpel
