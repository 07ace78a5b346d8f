#pragma once

#include <cstdint>

namespace zarpel {

// What a failed file service means, in the terms DOS gives its programs. The
// platform turns its host's failures into these at the failing call; the text
// files above it turn them into failure codes, which depend on the operation.
enum class DosFault : std::uint8_t {
  None,
  // Ordinary refusals, reported with an error number.
  FileNotFound,      // DOS error 2
  PathNotFound,      // DOS error 3
  NoHandles,         // DOS error 4
  AccessDenied,      // DOS error 5, not a sharing conflict
  SharingViolation,  // DOS error 5 with extended error 32
  LockViolation,     // DOS error 5 with extended error 33
  InvalidDrive,      // DOS error 15
  DirectoryFull,     // a create finds no room for another directory entry
  BadName,           // a name the host cannot take at all (bytes its names cannot hold)
  Refused,           // any other refusal of a read, write or close
  Interrupted,       // a wait for the file ended by the break key or a stopping signal
  // Device failures: the host's counterpart of a critical-error report.
  WriteProtected,
  UnknownUnit,
  DriveNotReady,
  UnknownMedium,
  DeviceNotReady,  // a character device
  WriteFault,
  OutOfPaper,
  GeneralFailure,  // data error, seek error, sector not found, read fault ...
};

constexpr bool isDeviceFailure(DosFault fault) { return fault >= DosFault::WriteProtected; }

constexpr bool isSharingConflict(DosFault fault) {
  return fault == DosFault::SharingViolation || fault == DosFault::LockViolation;
}

}  // namespace zarpel
