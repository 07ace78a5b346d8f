#pragma once

#include "platform/dos_fault.h"
#include "platform/host_call.h"

namespace zarpel {

// The one table from errno to what DOS would have told its program. The
// caller saves errno right after the failing call. None comes back only for
// a full medium on a write: the write took fewer bytes, which is no fault.
DosFault dosFaultOf(int error, HostCall call);

}  // namespace zarpel
