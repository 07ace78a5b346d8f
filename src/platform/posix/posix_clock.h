#pragma once

#include <ctime>
#include <optional>

#include "platform/clock.h"

namespace zarpel {

// The host's wall clock in local time, TZ respected. A reading fails, and
// gives nothing, when the host cannot read its clock or a date of its clock
// has no local time (a year past what the C library counts).
class PosixClock : public Clock {
 public:
  // Reads the host's clock into `instant`: 0, or -1 with errno set.
  using HostRead = int (*)(std::timespec* instant);

  // `read` is the host's realtime clock unless a test gives another.
  explicit PosixClock(HostRead read = readRealTime);

  std::optional<ClockReading> now() override;

  static int readRealTime(std::timespec* instant);

 private:
  HostRead read_;
};

}  // namespace zarpel
