/*
 * Sorts a refused transfer into a run error: device failures first, then sharing conflicts; the
 * device flag decides only the rest.
 */
#include "textfile/transfer_fault.h"

#include "failure/device_failure.h"
#include "failure/run_error.h"

namespace zarpel {

void raiseTransferFault(DosFault fault, bool device, FileSystem& files) {
  if (isDeviceFailure(fault)) raiseDeviceFailure(fault, files);
  if (isSharingConflict(fault)) raise(Code::PermissionDenied);
  raise(device ? Code::DeviceIoError : Code::PathFileAccessError);
}

}  // namespace zarpel
