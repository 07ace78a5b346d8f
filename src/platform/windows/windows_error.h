#pragma once

#include "platform/dos_fault.h"
#include "platform/host_call.h"

namespace zarpel {

// The one table from GetLastError to what DOS told its program. Windows
// numbers 1 to 88 are the DOS extended errors themselves; the few higher ones
// that a file service gives map to their DOS counterparts. The caller saves
// the error right after the failing call. None comes back only for a full
// medium on a write: the write took fewer bytes, which is no fault.
DosFault dosFaultOf(unsigned long error, HostCall call);

// What an open says of a name that does not convert to the host's code page:
// a bad file name, as DOS would have said of bytes its names cannot hold.
DosFault badNameFault();

}  // namespace zarpel
