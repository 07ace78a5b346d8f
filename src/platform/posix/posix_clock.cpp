#include "platform/posix/posix_clock.h"

#include <time.h>

namespace zarpel {

PosixClock::PosixClock(HostRead read) : read_(read) {}

int PosixClock::readRealTime(std::timespec* instant) { return ::clock_gettime(CLOCK_REALTIME, instant); }

std::optional<ClockReading> PosixClock::now() {
  timespec instant{};
  // With a 32-bit time_t a date past 2038 fails here (EOVERFLOW); the build
  // asks for 64 bits, and a failure is never taken for the epoch.
  if (read_(&instant) != 0) return std::nullopt;
  // localtime_r need not read TZ itself, unlike localtime.
  ::tzset();
  tm local{};
  if (::localtime_r(&instant.tv_sec, &local) == nullptr) return std::nullopt;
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
