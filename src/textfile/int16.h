#pragma once

#include <cstdint>

#include "failure/run_error.h"

namespace zarpel {

// Every counter, loop position and position offset of the server is a 16-bit
// signed integer whose additions are guarded.
inline std::int16_t guardedAdd(std::int16_t a, int b) {
  const int sum = a + b;
  if (sum < INT16_MIN || sum > INT16_MAX) raise(Code::Overflow);
  return static_cast<std::int16_t>(sum);
}

}  // namespace zarpel
