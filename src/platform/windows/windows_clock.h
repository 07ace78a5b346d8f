#pragma once

#include "platform/clock.h"

namespace zarpel {

// The host's local time, as its own clock settings give it.
class WindowsClock : public Clock {
 public:
  std::optional<ClockReading> now() override;
};

}  // namespace zarpel
