#pragma once

#include "platform/clock.h"

namespace zarpel {

// The host's wall clock in local time, TZ respected.
class PosixClock : public Clock {
 public:
  ClockReading now() override;
};

}  // namespace zarpel
