/*
 * Turns a fault reported by the platform into a code of the table and raises it, so control never
 * returns to the caller.
 */
#include "failure/device_failure.h"

namespace zarpel {

namespace {

Code codeOf(DosFault fault) {
  switch (fault) {
    case DosFault::SharingViolation:
    case DosFault::LockViolation:
    case DosFault::WriteProtected:
      return Code::PermissionDenied;
    case DosFault::UnknownUnit: return Code::DeviceUnavailable;
    case DosFault::OutOfPaper: return Code::OutOfPaper;
    case DosFault::WriteFault: return Code::DeviceFault;
    case DosFault::DriveNotReady: return Code::DiskNotReady;
    case DosFault::UnknownMedium: return Code::DiskMediaError;
    case DosFault::DeviceNotReady: return Code::DeviceTimeout;
    // Faults without a case of their own, such as GeneralFailure, end here.
    default: return Code::DeviceIoError;
  }
}

}  // namespace

void raiseDeviceFailure(DosFault fault, FileSystem& files) {
  // The reset must come first, since raise does not return.
  if (fault == DosFault::WriteProtected) files.resetDisks();
  raise(codeOf(fault));
}

}  // namespace zarpel
