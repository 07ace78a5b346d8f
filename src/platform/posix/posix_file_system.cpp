#include "platform/posix/posix_file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/dos_path.h"
#include "platform/posix/posix_break_watch.h"
#include "platform/posix/posix_error.h"

namespace zarpel {

struct PosixFileSystem::TerminalMode {
  termios saved;
};

namespace {

// A DOS name taken apart for the host: each component with its spelling.
struct HostName {
  DosFault fault = DosFault::None;
  std::string prefix;                   // "/", or "" for a path from the working directory
  std::vector<std::string> components;  // upper case
  std::vector<std::string> spellings;
};

HostName hostNameOf(const FileName& name) {
  DosPath path = splitDosPath(name.path);
  if (path.drive != 0 && path.drive != 'C') return HostName{DosFault::InvalidDrive, {}, {}, {}};
  DosPath spelling = splitDosPath(name.spelling);
  HostName host;
  host.prefix = path.rooted ? "/" : "";
  // A spelling that does not go component for component with the path is no guide.
  const bool guides = spelling.rooted == path.rooted && spelling.components.size() == path.components.size();
  host.spellings = guides ? std::move(spelling.components) : path.components;
  host.components = std::move(path.components);
  return host;
}

std::string joined(const std::string& prefix, const std::vector<std::string>& components) {
  std::string path = prefix;
  for (std::size_t i = 0; i < components.size(); ++i) {
    if (i > 0) path += '/';
    path += components[i];
  }
  return path.empty() ? "." : path;
}

// The component less the point that the name rules put behind the eighth
// character of a long base name, which the spelling lacks; empty otherwise.
std::string withoutInsertedPoint(const std::string& component, const std::string& spelling) {
  constexpr std::size_t kPoint = 8;
  if (component.size() != spelling.size() + 1 || component.size() <= kPoint || component[kPoint] != '.') {
    return {};
  }
  std::string stripped = component.substr(0, kPoint) + component.substr(kPoint + 1);
  return stripped == dosUpperCased(spelling) ? stripped : std::string();
}

class EntryMatch {
 public:
  EntryMatch(const std::string& component, const std::string& spelling)
      : component_(component), longName_(withoutInsertedPoint(component, spelling)) {}

  bool qualifies(std::string_view entry) const {
    const std::string upperEntry = dosUpperCased(entry);
    return upperEntry == component_ || (!longName_.empty() && upperEntry == longName_);
  }

 private:
  const std::string& component_;
  std::string longName_;
};

struct Entry {
  DosFault fault = DosFault::None;
  bool found = false;
  std::string path;  // of the entry found, or of the one spelled as written
  bool directory = false;
};

// Finds one component in `dir` ("", "/" or a host path ending in '/'). A
// directory that cannot be read is no empty one: its failure is the lookup's.
Entry findEntry(const DirectoryLister& list, const std::string& dir, const std::string& component,
                const std::string& spelling) {
  const EntryMatch match(component, spelling);
  const std::string spelled = dir + spelling;
  struct stat info {};
  if (match.qualifies(spelling)) {
    if (::stat(spelled.c_str(), &info) == 0) return Entry{DosFault::None, true, spelled, S_ISDIR(info.st_mode)};
    const int error = errno;
    if (error != ENOENT) return Entry{dosFaultOf(error, HostCall::Open), false, {}, false};
  }

  std::string best;
  bool found = false;
  const int error = list(dir.empty() ? "." : dir, [&](std::string_view entry) {
    if (entry == "." || entry == ".." || !match.qualifies(entry)) return true;
    if (entry == spelling) {
      best = entry;
      found = true;
      return false;
    }
    // string_view compares as unsigned bytes: byte order.
    if (!found || entry < best) best = entry;
    found = true;
    return true;
  });
  if (error != 0) return Entry{dosFaultOf(error, HostCall::Open), false, {}, false};
  if (!found) return Entry{DosFault::None, false, spelled, false};

  // A dangling link is found but is no directory; opening it says the rest.
  const std::string path = dir + best;
  const bool directory = ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
  return Entry{DosFault::None, true, path, directory};
}

// Walks the name entry by entry: the slow way, after the exact spelling failed.
Entry resolve(const DirectoryLister& list, const HostName& name) {
  std::string dir = name.prefix;
  const std::size_t count = name.components.size();
  if (count == 0) return Entry{DosFault::None, true, joined(name.prefix, {}), true};
  for (std::size_t i = 0;; ++i) {
    Entry entry = findEntry(list, dir, name.components[i], name.spellings[i]);
    if (entry.fault != DosFault::None || i + 1 == count) return entry;
    if (!entry.found || !entry.directory) return Entry{DosFault::PathNotFound, false, {}, false};
    dir = entry.path + '/';
  }
}

// What is written into a FIFO or a socket reaches no file: the reply would
// go to whoever reads there, or to nobody, while the run reports success.
bool isPipeOrSocket(mode_t mode) { return S_ISFIFO(mode) || S_ISSOCK(mode); }

struct Opened {
  int fd = -1;
  int error = 0;  // errno of a failed open
  bool interrupted = false;
};

// Opens `path`; a wait that a break ends (a FIFO without a writer, a device
// that is slow to answer) is reported, any other interruption retried.
Opened openWaiting(const std::string& path, int flags, mode_t mode = 0) {
  const int access = flags & O_ACCMODE;
  struct stat info {};
  // A FIFO opened for writing only waits for a reader, and nothing written
  // there reaches a file: it is not opened at all. (Opened for reading and
  // writing it waits for nothing, and the open's own look refuses it.)
  const bool looked = access != O_RDWR && ::stat(path.c_str(), &info) == 0;
  if (looked && access == O_WRONLY && isPipeOrSocket(info.st_mode)) return Opened{-1, EACCES, false};
  // A FIFO opened for reading waits for its writer inside open(), where no
  // signal can be waited for safely; open it without waiting, then wait for
  // its first bytes or its writer's end as a read would.
  if (looked && access == O_RDONLY && S_ISFIFO(info.st_mode)) {
    const int fd = ::open(path.c_str(), flags | O_NONBLOCK);
    if (fd < 0) return Opened{-1, errno, false};
    if (!waitForInput(fd)) {
      ::close(fd);
      return Opened{-1, EINTR, true};
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return Opened{fd, 0, false};
  }
  for (;;) {
    const int fd = ::open(path.c_str(), flags, mode);
    if (fd >= 0) return Opened{fd, 0, false};
    const int error = errno;
    // A socket is no device DOS could be missing: it is refused.
    if (error == ENXIO && ::stat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode)) {
      return Opened{-1, EACCES, false};
    }
    if (error != EINTR) return Opened{-1, error, false};
    if (breakPending()) return Opened{-1, error, true};
  }
}

// A file opened to write is opened to append: a message goes to the end
// with no call but its write, and a write at a position takes O_APPEND off
// first (setAppending).
int flagsFor(Access access) {
  switch (access) {
    case Access::Read: return O_RDONLY;
    case Access::ReadWrite: return O_RDWR | O_APPEND;
    case Access::Write: return O_WRONLY | O_APPEND;
  }
  return O_RDONLY;
}

bool isRegularFile(FileHandle handle) {
  struct stat info {};
  return ::fstat(handle, &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

int listDirectory(const std::string& dir, const std::function<bool(std::string_view)>& visit) {
  DIR* listing = ::opendir(dir.c_str());
  if (listing == nullptr) return errno;
  int error = 0;
  for (;;) {
    // Only errno tells a failed read from the end of the listing.
    errno = 0;
    const dirent* item = ::readdir(listing);
    if (item == nullptr) {
      error = errno;
      break;
    }
    if (!visit(item->d_name)) break;
  }
  ::closedir(listing);
  return error;
}

PosixFileSystem::PosixFileSystem(DirectoryLister lister) : lister_(std::move(lister)) {}

// A terminal left raw would outlive the run; descriptors the process drops itself.
PosixFileSystem::~PosixFileSystem() {
  for (const auto& [handle, mode] : rawTerminals_) ::tcsetattr(handle, TCSANOW, &mode->saved);
}

char PosixFileSystem::currentDrive() { return 'C'; }

std::optional<std::string> PosixFileSystem::currentDirectory(char drive) {
  if (dosUpper(drive) != 'C') return std::nullopt;
  std::string dir(256, '\0');
  while (::getcwd(dir.data(), dir.size()) == nullptr) {
    if (errno != ERANGE) return std::nullopt;
    dir.resize(dir.size() * 2);
  }
  dir.resize(dir.find('\0'));
  for (char& c : dir) {
    if (c == '/') c = '\\';
  }
  return dir;
}

OpenResult PosixFileSystem::open(const FileName& name, Access access) {
  const HostName host = hostNameOf(name);
  if (host.fault != DosFault::None) return OpenResult{host.fault, -1};
  const int flags = flagsFor(access) | O_CLOEXEC;
  Opened opened = openWaiting(joined(host.prefix, host.spellings), flags);
  if (opened.interrupted) return OpenResult{DosFault::Interrupted, -1};
  if (opened.fd < 0) {
    if (opened.error != ENOENT && opened.error != ENOTDIR) {
      return OpenResult{dosFaultOf(opened.error, HostCall::Open), -1};
    }
    const Entry entry = resolve(lister_, host);
    if (entry.fault != DosFault::None) return OpenResult{entry.fault, -1};
    if (!entry.found) return OpenResult{DosFault::FileNotFound, -1};
    opened = openWaiting(entry.path, flags);
    if (opened.interrupted) return OpenResult{DosFault::Interrupted, -1};
    if (opened.fd < 0) return OpenResult{dosFaultOf(opened.error, HostCall::Open), -1};
  }
  return adopt(opened.fd, flags);
}

// Only a read-only open of a directory succeeds on the host (the others fail
// with EISDIR), and DOS opens no directory at all; a FIFO or a socket opened
// to write is refused as no file.
OpenResult PosixFileSystem::adopt(int fd, int flags) {
  struct stat info {};
  if (::fstat(fd, &info) == 0) {
    if (S_ISDIR(info.st_mode) || ((flags & O_ACCMODE) != O_RDONLY && isPipeOrSocket(info.st_mode))) {
      ::close(fd);
      return OpenResult{DosFault::AccessDenied, -1};
    }
    if (!S_ISREG(info.st_mode)) mayWait_.insert(fd);
  }
  if ((flags & O_APPEND) != 0) appending_.insert(fd);
  return OpenResult{DosFault::None, fd};
}

OpenResult PosixFileSystem::create(const FileName& name) {
  const HostName host = hostNameOf(name);
  if (host.fault != DosFault::None) return OpenResult{host.fault, -1};
  // No O_CREAT on the exact try: it would make "mail.in" beside an existing "MAIL.IN".
  const int flags = flagsFor(Access::ReadWrite) | O_CLOEXEC;
  Opened opened = openWaiting(joined(host.prefix, host.spellings), flags);
  if (opened.interrupted) return OpenResult{DosFault::Interrupted, -1};
  if (opened.fd < 0) {
    if (opened.error != ENOENT && opened.error != ENOTDIR) {
      return OpenResult{dosFaultOf(opened.error, HostCall::Create), -1};
    }
    const Entry entry = resolve(lister_, host);
    if (entry.fault != DosFault::None) return OpenResult{entry.fault, -1};
    opened = openWaiting(entry.path, flags | O_CREAT, 0666);
    if (opened.interrupted) return OpenResult{DosFault::Interrupted, -1};
    if (opened.fd < 0) return OpenResult{dosFaultOf(opened.error, HostCall::Create), -1};
  }
  return adopt(opened.fd, flags);
}

CountResult PosixFileSystem::read(FileHandle handle, char* data, std::size_t size) {
  // Only a FIFO, a terminal or a device can keep a read waiting.
  if (mayWait_.count(handle) != 0 && !waitForInput(handle)) return CountResult{DosFault::Interrupted, 0};
  ssize_t got = -1;
  do {
    got = ::read(handle, data, size);
  } while (got < 0 && errno == EINTR && !breakPending());
  if (got < 0) {
    const int error = errno;
    if (error == EINTR) return CountResult{DosFault::Interrupted, 0};
    return CountResult{dosFaultOf(error, HostCall::Read), 0};
  }
  return CountResult{DosFault::None, static_cast<std::size_t>(got)};
}

CountResult PosixFileSystem::readAt(FileHandle handle, std::int64_t offset, char* data, std::size_t size) {
  // Nothing of this object is touched: a second thread may call it. A
  // regular file's read waits for no one, so a signal only restarts it.
  ssize_t got = -1;
  do {
    got = ::pread(handle, data, size, static_cast<off_t>(offset));
  } while (got < 0 && errno == EINTR);
  if (got < 0) {
    const int error = errno;
    return CountResult{dosFaultOf(error, HostCall::Read), 0};
  }
  return CountResult{DosFault::None, static_cast<std::size_t>(got)};
}

bool PosixFileSystem::setAppending(FileHandle handle, bool on) {
  if ((appending_.count(handle) != 0) == on) return true;
  const int flags = ::fcntl(handle, F_GETFL);
  if (flags < 0 || ::fcntl(handle, F_SETFL, on ? flags | O_APPEND : flags & ~O_APPEND) < 0) return false;
  if (on) {
    appending_.insert(handle);
  } else {
    appending_.erase(handle);
  }
  return true;
}

CountResult PosixFileSystem::write(FileHandle handle, const char* data, std::size_t size) {
  if (!setAppending(handle, false)) {
    const int error = errno;
    return CountResult{dosFaultOf(error, HostCall::Write), 0};
  }
  std::size_t done = 0;
  while (done < size) {
    const ssize_t put = ::write(handle, data + done, size - done);
    if (put > 0) {
      done += static_cast<std::size_t>(put);
      continue;
    }
    if (put == 0) break;  // the medium takes nothing more
    const int error = errno;
    if (error == EINTR) {
      if (done == 0 && breakPending()) return CountResult{DosFault::Interrupted, 0};
      continue;
    }
    // A full medium comes back as None: the short count says it.
    return CountResult{dosFaultOf(error, HostCall::Write), done};
  }
  return CountResult{DosFault::None, done};
}

AppendResult PosixFileSystem::append(FileHandle handle, const char* data, std::size_t size) {
  if (!setAppending(handle, true)) {
    const int error = errno;
    return AppendResult{dosFaultOf(error, HostCall::Write), 0, std::nullopt};
  }
  // One write: a second one would land behind another program's bytes. A
  // file takes the whole message or, when full, less, which the count says.
  ssize_t put = -1;
  do {
    put = ::write(handle, data, size);
  } while (put < 0 && errno == EINTR && !breakPending());
  const int error = errno;
  if (put < 0) {
    if (error == EINTR) return AppendResult{DosFault::Interrupted, 0, std::nullopt};
    return AppendResult{dosFaultOf(error, HostCall::Write), 0, std::nullopt};
  }
  const auto count = static_cast<std::size_t>(put);
  // O_APPEND leaves the position behind the bytes written. Where it cannot
  // be had, the bytes are in but nobody knows where: a fault, so that the
  // take-out never acts at a guessed offset.
  const off_t end = ::lseek(handle, 0, SEEK_CUR);
  if (end < 0) {
    const int seekError = errno;
    return AppendResult{dosFaultOf(seekError, HostCall::Write), count, std::nullopt};
  }
  const std::optional<std::int64_t> offset =
      count > 0 ? std::optional<std::int64_t>(static_cast<std::int64_t>(end) - put) : std::nullopt;
  return AppendResult{DosFault::None, count, offset};
}

DosFault PosixFileSystem::reserve(FileHandle handle, std::size_t bytes) {
  struct stat info {};
  if (::fstat(handle, &info) != 0) {
    const int error = errno;
    return dosFaultOf(error, HostCall::Reserve);
  }
  // A device takes what it takes; only a file has an end to make room at.
  if (!S_ISREG(info.st_mode) || bytes == 0) return DosFault::None;
  const auto end = static_cast<std::uint64_t>(info.st_size);
  rlimit limit{};
  if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
      (end > limit.rlim_cur || bytes > limit.rlim_cur - end)) {
    return DosFault::DiskFull;
  }
#if defined(FALLOC_FL_KEEP_SIZE)
  // The room is taken at the end as it is now, the length kept, so that
  // another program's append meanwhile lands where it would have.
  int reserved = -1;
  do {
    reserved = ::fallocate(handle, FALLOC_FL_KEEP_SIZE, static_cast<off_t>(end), static_cast<off_t>(bytes));
  } while (reserved != 0 && errno == EINTR);
  if (reserved == 0) return DosFault::None;
  const int error = errno;
  // A file system that keeps no such room: the append says whether it fits.
  if (error == EOPNOTSUPP || error == ENOSYS || error == EINVAL) return DosFault::None;
  return dosFaultOf(error, HostCall::Reserve);
#else
  return DosFault::None;
#endif
}

ChangeResult PosixFileSystem::changeByte(FileHandle handle, std::int64_t offset, char from, char to) {
  // The look and the write are two calls: a program that cuts the file in
  // the microseconds between them still wins. Neither moves the position;
  // with O_APPEND on, Linux's pwrite would land at the end.
  if (!setAppending(handle, false)) {
    const int error = errno;
    return ChangeResult{dosFaultOf(error, HostCall::Write), false, false};
  }
  char byte = 0;
  ssize_t got = -1;
  do {
    got = ::pread(handle, &byte, 1, static_cast<off_t>(offset));
  } while (got < 0 && errno == EINTR);
  if (got < 0) {
    const int error = errno;
    return ChangeResult{dosFaultOf(error, HostCall::Read), false, false};
  }
  if (got == 0 || byte != from) return ChangeResult{DosFault::None, false, false};
  ssize_t put = -1;
  do {
    put = ::pwrite(handle, &to, 1, static_cast<off_t>(offset));
  } while (put < 0 && errno == EINTR);
  if (put < 0) {
    const int error = errno;
    // A full medium comes back as None: found, not changed.
    return ChangeResult{dosFaultOf(error, HostCall::Write), true, false};
  }
  return ChangeResult{DosFault::None, true, put == 1};
}

DosFault PosixFileSystem::seek(FileHandle handle, std::int64_t offset) {
  if (::lseek(handle, static_cast<off_t>(offset), SEEK_SET) >= 0) return DosFault::None;
  const int error = errno;
  // A pipe or terminal has no position; DOS moves nothing on a device either.
  if (error == ESPIPE) return DosFault::None;
  return dosFaultOf(error, HostCall::Read);
}

LengthResult PosixFileSystem::length(FileHandle handle) {
  struct stat info {};
  if (::fstat(handle, &info) != 0) {
    const int error = errno;
    return LengthResult{dosFaultOf(error, HostCall::Read), 0};
  }
  return LengthResult{DosFault::None, static_cast<std::int64_t>(info.st_size)};
}

DosFault PosixFileSystem::truncate(FileHandle handle) {
  const off_t position = ::lseek(handle, 0, SEEK_CUR);
  if (position < 0) {
    const int error = errno;
    return error == ESPIPE ? DosFault::None : dosFaultOf(error, HostCall::Truncate);
  }
  if (::ftruncate(handle, position) == 0) return DosFault::None;
  const int error = errno;
  // A device has nothing to cut: DOS's write of no bytes does nothing there.
  if (error == EINVAL && !isRegularFile(handle)) return DosFault::None;
  return dosFaultOf(error, HostCall::Truncate);
}

DosFault PosixFileSystem::close(FileHandle handle) {
  restoreTerminal(handle);
  mayWait_.erase(handle);
  appending_.erase(handle);
  if (::close(handle) == 0) return DosFault::None;
  const int error = errno;
  // Linux has released the descriptor even then, and a retry could close
  // one that another open has since been given.
  if (error == EINTR) return DosFault::None;
  return dosFaultOf(error, HostCall::Close);
}

std::string PosixFileSystem::displayName(const FileName& name) {
  const HostName host = hostNameOf(name);
  if (host.fault != DosFault::None) return name.spelling;
  const std::string spelled = joined(host.prefix, host.spellings);
  struct stat info {};
  if (::stat(spelled.c_str(), &info) == 0) return spelled;
  // Each entry that exists as the host spells it, the rest as written.
  std::string shown = host.prefix;
  bool found = true;
  for (std::size_t i = 0; i < host.components.size(); ++i) {
    std::string part = host.spellings[i];
    if (found) {
      const Entry entry = findEntry(lister_, shown, host.components[i], host.spellings[i]);
      found = entry.fault == DosFault::None && entry.found;
      if (found) part = entry.path.substr(shown.size());
    }
    shown += part;
    if (i + 1 < host.components.size()) shown += '/';
  }
  return shown.empty() ? "." : shown;
}

bool PosixFileSystem::isCharacterDevice(FileHandle handle) {
  struct stat info {};
  return ::fstat(handle, &info) == 0 && S_ISCHR(info.st_mode);
}

void PosixFileSystem::setRawMode(FileHandle handle) {
  if (rawTerminals_.count(handle) != 0) return;  // the first mode saved is the one to give back
  termios mode{};
  if (::tcgetattr(handle, &mode) != 0) return;  // no terminal: DOS's raw mode has nothing to switch
  auto saved = std::make_unique<TerminalMode>(TerminalMode{mode});
  // cfmakeraw, which POSIX lacks: bytes come as typed, one at a time.
  mode.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  mode.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  mode.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  mode.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  mode.c_cflag |= static_cast<tcflag_t>(CS8);
  mode.c_cc[VMIN] = 1;
  mode.c_cc[VTIME] = 0;
  if (::tcsetattr(handle, TCSANOW, &mode) == 0) rawTerminals_.emplace(handle, std::move(saved));
}

// The kernel writes its buffers back by itself and knows no stale ones to
// drop, so the reset DOS asks for after a write-protect failure has no work.
void PosixFileSystem::resetDisks() {}

void PosixFileSystem::restoreTerminal(FileHandle handle) {
  auto raw = rawTerminals_.find(handle);
  if (raw == rawTerminals_.end()) return;
  ::tcsetattr(handle, TCSANOW, &raw->second->saved);
  rawTerminals_.erase(raw);
}

}  // namespace zarpel
