#pragma once

#include <cstdint>

namespace zarpel {

// The host call that failed: the same host error means different things at
// an open, a create and a transfer. Each host's error table takes it.
enum class HostCall : std::uint8_t { Open, Create, Read, Write, Reserve, Truncate, Close };

// Whether the call opens a file: an open grants or refuses a name, where a
// transfer meets a file already granted. No default, so that a new call is
// placed here before it compiles.
constexpr bool opensAFile(HostCall call) {
  switch (call) {
    case HostCall::Open:
    case HostCall::Create: return true;
    case HostCall::Read:
    case HostCall::Write:
    case HostCall::Reserve:
    case HostCall::Truncate:
    case HostCall::Close: return false;
  }
  return false;
}

}  // namespace zarpel
