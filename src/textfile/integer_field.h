#pragma once

#include <cstdint>
#include <string_view>

namespace zarpel {

// Converts the raw bytes of an integer field: decimal with sign, point and
// exponent (E or D), or &H hexadecimal and &O / & octal, with an optional type
// mark behind the number. Halves round to the even neighbour. Raises 6 for a
// value outside -32768 to 32767 (hexadecimal and octal above FFFF included)
// and 13 for a type mark that the number does not satisfy.
std::int16_t convertInteger(std::string_view raw);

}  // namespace zarpel
