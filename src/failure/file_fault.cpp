#include "failure/file_fault.h"

namespace zarpel {

namespace {

// A refusal's code depends on the call that met it.
Code refusalCodeOf(DosFault fault, FileStep step) {
  switch (step) {
    case FileStep::OpenToRead:
      if (fault == DosFault::PathNotFound) return Code::PathNotFound;
      // DOS answers a directory, and a file it may not read, with "access denied".
      if (fault == DosFault::AccessDenied) return Code::PathFileAccessError;
      return Code::FileNotFound;
    case FileStep::OpenToAppend:
      if (fault == DosFault::PathNotFound) return Code::PathNotFound;
      if (fault == DosFault::FileNotFound) return Code::FileNotFound;
      return Code::PathFileAccessError;
    case FileStep::Create: return fault == DosFault::DirectoryFull ? Code::TooManyFiles : Code::PathFileAccessError;
    case FileStep::DeviceTransfer: return Code::DeviceIoError;
    case FileStep::OpenWriteOnly:
    case FileStep::Transfer: break;
  }
  return Code::PathFileAccessError;
}

}  // namespace

// No default: a new fault is not compiled until it has its place here.
Code codeOf(DosFault fault, FileStep step) {
  switch (fault) {
    // A device failure gives the same code at every call.
    case DosFault::WriteProtected: return Code::PermissionDenied;
    case DosFault::UnknownUnit: return Code::DeviceUnavailable;
    case DosFault::OutOfPaper: return Code::OutOfPaper;
    case DosFault::WriteFault: return Code::DeviceFault;
    case DosFault::DriveNotReady: return Code::DiskNotReady;
    case DosFault::UnknownMedium: return Code::DiskMediaError;
    case DosFault::DeviceNotReady: return Code::DeviceTimeout;
    case DosFault::GeneralFailure: return Code::DeviceIoError;
    // So do these refusals.
    case DosFault::SharingViolation:
    case DosFault::LockViolation: return Code::PermissionDenied;
    case DosFault::BadName: return Code::BadFileName;
    case DosFault::DiskFull: return Code::DiskFull;
    case DosFault::None:
    case DosFault::FileNotFound:
    case DosFault::PathNotFound:
    case DosFault::NoHandles:
    case DosFault::AccessDenied:
    case DosFault::InvalidDrive:
    case DosFault::DirectoryFull:
    case DosFault::Refused:
    case DosFault::Interrupted: return refusalCodeOf(fault, step);
  }
  return refusalCodeOf(fault, step);
}

void raiseFileFault(DosFault fault, FileStep step, FileSystem& files, const FileName& name, IfMissing ifMissing) {
  if (fault == DosFault::WriteProtected) files.resetDisks();
  raise(codeOf(fault, step), files.displayName(name), ifMissing);
}

}  // namespace zarpel
