#pragma once

#include "failure/run_error.h"
#include "platform/dos_fault.h"
#include "platform/file_system.h"

namespace zarpel {

// Raises the code of a device failure that a file operation met. Nothing is
// retried and nobody is asked. The caller has already released a file that
// was being opened or closed.
[[noreturn]] void raiseDeviceFailure(DosFault fault, FileSystem& files);

}  // namespace zarpel
