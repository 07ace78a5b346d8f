#pragma once

#include <string>

#include "platform/clock.h"

namespace zarpel {

// The reading rounded to the nearest second (50 hundredths or more round
// up), carried into the next minute, hour, day, month and year as needed,
// so that "24:00:00" never appears.
ClockReading roundedToSecond(ClockReading reading);

// MM-DD-YYYY (the year in four digits, 1000 to 9999) and HH:MM:SS of a
// reading, whatever the country.
std::string dateText(const ClockReading& reading);
std::string timeText(const ClockReading& reading);

}  // namespace zarpel
