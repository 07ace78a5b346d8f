#pragma once

#include "platform/dos_fault.h"
#include "platform/file_system.h"

namespace zarpel {

// Raises the code for a read, write or close that the host refused: a
// device failure's own code, 70 for a sharing or lock conflict, otherwise 57
// on a character device and 75 on a file.
[[noreturn]] void raiseTransferFault(DosFault fault, bool device, FileSystem& files);

}  // namespace zarpel
