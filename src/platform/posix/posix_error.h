#pragma once

#include <cstdint>

#include "platform/dos_fault.h"

namespace zarpel {

// The host call that failed: the same errno means different things at an
// open, a create and a transfer.
enum class HostCall : std::uint8_t { Open, Create, Read, Write, Truncate, Close };

// The one table from errno to what DOS would have told its program. The
// caller saves errno right after the failing call. None comes back only for
// a full medium on a write: the write took fewer bytes, which is no fault.
DosFault dosFaultOf(int error, HostCall call);

}  // namespace zarpel
