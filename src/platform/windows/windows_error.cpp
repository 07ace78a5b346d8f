#include "platform/windows/windows_error.h"

namespace zarpel {

namespace {

// Windows' numbers, spelled out here so that this table needs no header of
// the host: they are the DOS extended errors and cannot change.
enum WinError : unsigned long {
  kFileNotFound = 2,
  kPathNotFound = 3,
  kTooManyOpenFiles = 4,
  kInvalidDrive = 15,
  kWriteProtect = 19,
  kBadUnit = 20,
  kNotReady = 21,
  kBadCommand = 22,
  kCrc = 23,
  kBadLength = 24,
  kSeek = 25,
  kNotDosDisk = 26,
  kSectorNotFound = 27,
  kOutOfPaper = 28,
  kWriteFault = 29,
  kReadFault = 30,
  kGenFailure = 31,
  kSharingViolation = 32,
  kLockViolation = 33,
  kWrongDisk = 34,
  kSharingBufferExceeded = 36,
  kHandleDiskFull = 39,
  kBadNetPath = 53,
  kCannotMake = 82,
  kFailInt24 = 83,
  kDiskFull = 112,
  kInvalidName = 123,
  kBadPathname = 161,
  kFilenameTooLong = 206,
  kDirectory = 267,
  kNoMediaInDrive = 1112,
  kIoDevice = 1117,
  kDeviceNotConnected = 1167,
};

}  // namespace

DosFault dosFaultOf(unsigned long error, HostCall call) {
  const bool opening = opensAFile(call);
  switch (error) {
    case kHandleDiskFull:
    case kDiskFull:
      if (call == HostCall::Write) return DosFault::None;
      if (call == HostCall::Create) return DosFault::DirectoryFull;
      // Any other call that takes room: a reservation, a cut, a close.
      if (!opening) return DosFault::DiskFull;
      break;
    case kCannotMake:
      if (opening) return DosFault::DirectoryFull;
      break;
    case kTooManyOpenFiles: return DosFault::NoHandles;
    case kSharingViolation:
    case kSharingBufferExceeded: return DosFault::SharingViolation;
    case kLockViolation: return DosFault::LockViolation;
    // The critical errors: what DOS reported to its INT 24h handler.
    case kWriteProtect: return DosFault::WriteProtected;
    case kBadUnit:
    case kDeviceNotConnected: return DosFault::UnknownUnit;
    case kNotReady:
    case kNoMediaInDrive: return DosFault::DriveNotReady;
    case kNotDosDisk: return DosFault::UnknownMedium;
    case kOutOfPaper: return DosFault::OutOfPaper;
    case kWriteFault: return DosFault::WriteFault;
    case kBadCommand:
    case kCrc:
    case kBadLength:
    case kSeek:
    case kSectorNotFound:
    case kReadFault:
    case kGenFailure:
    case kWrongDisk:
    case kFailInt24:
    case kIoDevice: return DosFault::GeneralFailure;
    default: break;
  }
  if (!opening) return DosFault::Refused;
  switch (error) {
    case kFileNotFound: return DosFault::FileNotFound;
    case kInvalidDrive: return DosFault::InvalidDrive;
    // A name the host cannot follow to its end is a path DOS cannot find.
    case kPathNotFound:
    case kBadNetPath:
    case kInvalidName:
    case kBadPathname:
    case kFilenameTooLong:
    case kDirectory: return DosFault::PathNotFound;
    default:
      // Access denied and whatever else refuses an open: DOS answers an
      // open it will not grant with "access denied".
      return DosFault::AccessDenied;
  }
}

DosFault badNameFault() { return DosFault::BadName; }

}  // namespace zarpel
