#pragma once

#include <optional>
#include <ostream>

#include "failure/run_error.h"

namespace zarpel {

inline std::ostream& operator<<(std::ostream& out, Code code) {
  return out << numberOf(code) << " (" << messageOf(code) << ")";
}

namespace testing {

// The code of the RunError that `f` raised, or nothing when it returned.
template <typename F>
std::optional<Code> codeRaisedBy(F&& f) {
  try {
    f();
  } catch (const RunError& error) {
    return error.code();
  }
  return std::nullopt;
}

// The RunError that `f` raised, or nothing when it returned.
template <typename F>
std::optional<RunError> errorRaisedBy(F&& f) {
  try {
    f();
  } catch (const RunError& error) {
    return error;
  }
  return std::nullopt;
}

}  // namespace testing
}  // namespace zarpel
