#include "failure/file_fault.h"

namespace zarpel {

namespace {

Code deviceCodeOf(DosFault fault) {
  switch (fault) {
    case DosFault::WriteProtected: return Code::PermissionDenied;
    case DosFault::UnknownUnit: return Code::DeviceUnavailable;
    case DosFault::OutOfPaper: return Code::OutOfPaper;
    case DosFault::WriteFault: return Code::DeviceFault;
    case DosFault::DriveNotReady: return Code::DiskNotReady;
    case DosFault::UnknownMedium: return Code::DiskMediaError;
    case DosFault::DeviceNotReady: return Code::DeviceTimeout;
    default: return Code::DeviceIoError;
  }
}

}  // namespace

Code codeOf(DosFault fault, FileCall call) {
  if (isDeviceFailure(fault)) return deviceCodeOf(fault);
  if (isSharingConflict(fault)) return Code::PermissionDenied;
  if (fault == DosFault::BadName) return Code::BadFileName;
  switch (call) {
    case FileCall::OpenToRead:
      if (fault == DosFault::PathNotFound) return Code::PathNotFound;
      // DOS answers a directory, and a file it may not read, with "access denied".
      if (fault == DosFault::AccessDenied) return Code::PathFileAccessError;
      return Code::FileNotFound;
    case FileCall::OpenToAppend:
      if (fault == DosFault::PathNotFound) return Code::PathNotFound;
      if (fault == DosFault::FileNotFound) return Code::FileNotFound;
      return Code::PathFileAccessError;
    case FileCall::Create: return fault == DosFault::DirectoryFull ? Code::TooManyFiles : Code::PathFileAccessError;
    case FileCall::DeviceTransfer: return Code::DeviceIoError;
    case FileCall::OpenWriteOnly:
    case FileCall::Transfer: break;
  }
  return Code::PathFileAccessError;
}

void raiseFileFault(DosFault fault, FileCall call, FileSystem& files, const FileName& name) {
  if (fault == DosFault::WriteProtected) files.resetDisks();
  raise(codeOf(fault, call), files.displayName(name));
}

}  // namespace zarpel
