#pragma once

#include <cstdint>
#include <string>

#include "failure/run_error.h"

namespace zarpel {

// Every counter, loop position and position offset of the server is a 16-bit
// signed integer whose additions are guarded.
inline std::int16_t guardedAdd(std::int16_t a, int b) {
  const int sum = a + b;
  if (sum < INT16_MIN || sum > INT16_MAX) raise(Code::Overflow);
  return static_cast<std::int16_t>(sum);
}

// An integer as a written item: a blank or minus sign, the digits, one blank.
inline std::string integerItem(std::int16_t value) {
  std::string item(1, value < 0 ? '-' : ' ');
  item += std::to_string(value < 0 ? -static_cast<int>(value) : static_cast<int>(value));
  item += ' ';
  return item;
}

}  // namespace zarpel
