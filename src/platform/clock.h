#pragma once

#include <optional>

namespace zarpel {

// One reading of the local date and time.
struct ClockReading {
  int year = 1980;
  int month = 1;  // 1 to 12
  int day = 1;    // 1 to 31
  int hour = 0;
  int minute = 0;
  int second = 0;
  int hundredths = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  // Nothing when the host cannot read its clock (a device failure to the
  // caller): no date is made up.
  virtual std::optional<ClockReading> now() = 0;
};

}  // namespace zarpel
