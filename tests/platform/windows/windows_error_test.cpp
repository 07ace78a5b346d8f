#include "platform/windows/windows_error.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace zarpel {
namespace {

TEST(WindowsError, MapsTheDosExtendedErrorsByCall) {
  struct Row {
    DWORD error;
    HostCall call;
    DosFault fault;
  };
  const Row rows[] = {
      {ERROR_FILE_NOT_FOUND, HostCall::Open, DosFault::FileNotFound},
      {ERROR_PATH_NOT_FOUND, HostCall::Open, DosFault::PathNotFound},
      {ERROR_PATH_NOT_FOUND, HostCall::Create, DosFault::PathNotFound},
      {ERROR_INVALID_NAME, HostCall::Open, DosFault::PathNotFound},
      {ERROR_TOO_MANY_OPEN_FILES, HostCall::Open, DosFault::NoHandles},
      {ERROR_ACCESS_DENIED, HostCall::Open, DosFault::AccessDenied},
      {ERROR_ACCESS_DENIED, HostCall::Write, DosFault::Refused},
      {ERROR_INVALID_DRIVE, HostCall::Open, DosFault::InvalidDrive},
      {ERROR_SHARING_VIOLATION, HostCall::Open, DosFault::SharingViolation},
      {ERROR_LOCK_VIOLATION, HostCall::Write, DosFault::LockViolation},
      {ERROR_LOCK_VIOLATION, HostCall::Read, DosFault::LockViolation},
      // A full disk: a short write, no room for the entry at a create, and
      // a full disk at any other call that takes room.
      {ERROR_DISK_FULL, HostCall::Write, DosFault::None},
      {ERROR_HANDLE_DISK_FULL, HostCall::Write, DosFault::None},
      {ERROR_DISK_FULL, HostCall::Create, DosFault::DirectoryFull},
      {ERROR_CANNOT_MAKE, HostCall::Create, DosFault::DirectoryFull},
      {ERROR_DISK_FULL, HostCall::Truncate, DosFault::DiskFull},
      {ERROR_DISK_FULL, HostCall::Reserve, DosFault::DiskFull},
      {ERROR_HANDLE_DISK_FULL, HostCall::Close, DosFault::DiskFull},
      {ERROR_DISK_FULL, HostCall::Open, DosFault::AccessDenied},
      // The critical errors, at any call.
      {ERROR_WRITE_PROTECT, HostCall::Write, DosFault::WriteProtected},
      {ERROR_WRITE_PROTECT, HostCall::Create, DosFault::WriteProtected},
      {ERROR_BAD_UNIT, HostCall::Open, DosFault::UnknownUnit},
      {ERROR_NOT_READY, HostCall::Read, DosFault::DriveNotReady},
      {ERROR_NOT_DOS_DISK, HostCall::Read, DosFault::UnknownMedium},
      {ERROR_OUT_OF_PAPER, HostCall::Write, DosFault::OutOfPaper},
      {ERROR_WRITE_FAULT, HostCall::Write, DosFault::WriteFault},
      {ERROR_CRC, HostCall::Read, DosFault::GeneralFailure},
      {ERROR_SECTOR_NOT_FOUND, HostCall::Read, DosFault::GeneralFailure},
      {ERROR_READ_FAULT, HostCall::Read, DosFault::GeneralFailure},
      {ERROR_GEN_FAILURE, HostCall::Close, DosFault::GeneralFailure},
      {ERROR_IO_DEVICE, HostCall::Write, DosFault::GeneralFailure},
      // Anything else: a refused open is access denied, a refused transfer
      // the plain refusal.
      {ERROR_INVALID_HANDLE, HostCall::Read, DosFault::Refused},
      {ERROR_INVALID_PARAMETER, HostCall::Open, DosFault::AccessDenied},
      {ERROR_FILE_NOT_FOUND, HostCall::Read, DosFault::Refused},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE("error " + std::to_string(row.error) + " at call " + std::to_string(static_cast<int>(row.call)));
    EXPECT_EQ(dosFaultOf(row.error, row.call), row.fault);
  }
}

}  // namespace
}  // namespace zarpel
