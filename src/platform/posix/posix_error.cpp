#include "platform/posix/posix_error.h"

#include <cerrno>

namespace zarpel {

DosFault dosFaultOf(int error, HostCall call) {
  const bool opening = opensAFile(call);
  // EWOULDBLOCK and EDQUOT may share a value with another errno, so they
  // cannot be case labels.
  if (error == EAGAIN || error == EWOULDBLOCK) return DosFault::LockViolation;
  // No room: a write says it by its short count, a create by its directory,
  // and any other call that takes room (a reservation, a cut, a close that
  // writes back) as a full disk.
  if (error == ENOSPC || error == EDQUOT || error == EFBIG) {
    if (call == HostCall::Write) return DosFault::None;
    if (call == HostCall::Create && error != EFBIG) return DosFault::DirectoryFull;
    if (!opening) return DosFault::DiskFull;
  }
  switch (error) {
    case EBUSY:
    case ETXTBSY: return DosFault::SharingViolation;
    case EMFILE:
    case ENFILE: return DosFault::NoHandles;
    case EIO: return DosFault::GeneralFailure;
    case ENXIO:
    case ENODEV: return DosFault::UnknownUnit;
#ifdef ENOMEDIUM
    case ENOMEDIUM: return DosFault::DriveNotReady;
#endif
#ifdef EMEDIUMTYPE
    case EMEDIUMTYPE: return DosFault::UnknownMedium;
#endif
    case EROFS:
      if (opening || call == HostCall::Write || call == HostCall::Reserve || call == HostCall::Truncate) {
        return DosFault::WriteProtected;
      }
      break;
    default: break;
  }
  if (!opening) return DosFault::Refused;
  switch (error) {
    case ENOENT: return DosFault::FileNotFound;
    case ENOTDIR:
    // A name the host cannot follow to its end is a path DOS cannot find.
    case ENAMETOOLONG:
    case ELOOP: return DosFault::PathNotFound;
    default:
      // EACCES, EPERM, EISDIR and whatever else refuses an open: DOS answers
      // an open it will not grant with "access denied".
      return DosFault::AccessDenied;
  }
}

}  // namespace zarpel
