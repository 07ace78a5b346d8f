#include "platform/posix/posix_error.h"

#include <cerrno>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace zarpel {
namespace {

TEST(PosixErrorTest, ErrnoMeansWhatDosWouldHaveSaid) {
  struct Case {
    const char* label;
    int error;
    HostCall call;
    DosFault fault;
  };
  const std::vector<Case> cases = {
      {"ENOENT at open", ENOENT, HostCall::Open, DosFault::FileNotFound},
      {"ENOENT at create", ENOENT, HostCall::Create, DosFault::FileNotFound},
      {"ENOTDIR at open", ENOTDIR, HostCall::Open, DosFault::PathNotFound},
      {"ENAMETOOLONG at open", ENAMETOOLONG, HostCall::Open, DosFault::PathNotFound},
      {"EACCES at open", EACCES, HostCall::Open, DosFault::AccessDenied},
      {"EPERM at create", EPERM, HostCall::Create, DosFault::AccessDenied},
      {"EISDIR at open", EISDIR, HostCall::Open, DosFault::AccessDenied},
      {"EACCES on read", EACCES, HostCall::Read, DosFault::Refused},
      {"EPERM on write", EPERM, HostCall::Write, DosFault::Refused},
      {"EBUSY at open", EBUSY, HostCall::Open, DosFault::SharingViolation},
      {"ETXTBSY at open", ETXTBSY, HostCall::Open, DosFault::SharingViolation},
      {"EAGAIN at open", EAGAIN, HostCall::Open, DosFault::LockViolation},
      {"EWOULDBLOCK on read", EWOULDBLOCK, HostCall::Read, DosFault::LockViolation},
      {"EAGAIN on write", EAGAIN, HostCall::Write, DosFault::LockViolation},
      {"EMFILE at open", EMFILE, HostCall::Open, DosFault::NoHandles},
      {"ENFILE at create", ENFILE, HostCall::Create, DosFault::NoHandles},
      {"ENOSPC at create", ENOSPC, HostCall::Create, DosFault::DirectoryFull},
      {"EDQUOT at create", EDQUOT, HostCall::Create, DosFault::DirectoryFull},
      {"ENOSPC on write", ENOSPC, HostCall::Write, DosFault::None},
      {"EDQUOT on write", EDQUOT, HostCall::Write, DosFault::None},
      {"EFBIG on write", EFBIG, HostCall::Write, DosFault::None},
      {"ENOSPC on truncate", ENOSPC, HostCall::Truncate, DosFault::DiskFull},
      {"EDQUOT on truncate", EDQUOT, HostCall::Truncate, DosFault::DiskFull},
      {"ENOSPC on reserve", ENOSPC, HostCall::Reserve, DosFault::DiskFull},
      {"EDQUOT on reserve", EDQUOT, HostCall::Reserve, DosFault::DiskFull},
      {"EFBIG on reserve", EFBIG, HostCall::Reserve, DosFault::DiskFull},
      {"EDQUOT on close", EDQUOT, HostCall::Close, DosFault::DiskFull},
      {"EFBIG at open", EFBIG, HostCall::Open, DosFault::AccessDenied},
      {"EROFS on reserve", EROFS, HostCall::Reserve, DosFault::WriteProtected},
      {"EIO on reserve", EIO, HostCall::Reserve, DosFault::GeneralFailure},
      {"ELOOP at open", ELOOP, HostCall::Open, DosFault::PathNotFound},
      {"ELOOP at create", ELOOP, HostCall::Create, DosFault::PathNotFound},
      {"EIO on read", EIO, HostCall::Read, DosFault::GeneralFailure},
      {"EIO on close", EIO, HostCall::Close, DosFault::GeneralFailure},
      {"EIO at open", EIO, HostCall::Open, DosFault::GeneralFailure},
      {"EROFS at open", EROFS, HostCall::Open, DosFault::WriteProtected},
      {"EROFS at create", EROFS, HostCall::Create, DosFault::WriteProtected},
      {"EROFS on write", EROFS, HostCall::Write, DosFault::WriteProtected},
      {"ENXIO at open", ENXIO, HostCall::Open, DosFault::UnknownUnit},
      {"ENODEV on read", ENODEV, HostCall::Read, DosFault::UnknownUnit},
#ifdef ENOMEDIUM
      {"ENOMEDIUM at open", ENOMEDIUM, HostCall::Open, DosFault::DriveNotReady},
#endif
#ifdef EMEDIUMTYPE
      {"EMEDIUMTYPE at open", EMEDIUMTYPE, HostCall::Open, DosFault::UnknownMedium},
#endif
      {"EBADF on read", EBADF, HostCall::Read, DosFault::Refused},
      {"EINVAL on write", EINVAL, HostCall::Write, DosFault::Refused},
      {"EBADF on close", EBADF, HostCall::Close, DosFault::Refused},
      {"ENOENT on read", ENOENT, HostCall::Read, DosFault::Refused},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.label);
    EXPECT_EQ(dosFaultOf(row.error, row.call), row.fault);
  }
}

}  // namespace
}  // namespace zarpel
