#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace zarpel {

// Calls `visit` with the name of each entry of the host directory `dir`, in
// the host's order, until it returns false. Gives 0, or the errno of the
// host's failure to open or read the directory.
using DirectoryLister = std::function<int(const std::string& dir, const std::function<bool(std::string_view)>& visit)>;

// The host's own listing.
int listDirectory(const std::string& dir, const std::function<bool(std::string_view)>& visit);

// The DOS file services on a POSIX host. Drive C: is the host's root and its
// current directory the process's working directory; no other drive exists.
// Components are found without regard to letter case: the exact spelling
// first, at the cost of one call, then entry by entry, where the entry spelled
// as the caller wrote it wins, else the first in byte order. A long name also
// finds the entry spelled without the point the name rules put in. A created
// file is spelled as written unless an entry already answers to its name;
// such an entry is opened as it is, not emptied.
//
// open: FileNotFound for a missing last component, PathNotFound for a missing
// or non-directory one before it, InvalidDrive for another drive,
// AccessDenied for a directory, and for a FIFO or a socket opened to write
// (what goes in there reaches no file); create likewise, DirectoryFull on a
// full disk. A write on a full disk takes what fits and reports no fault.
// reserve checks the file-size limit and, on Linux, reserves the room with
// fallocate, keeping the file's length. Other host failures as dosFaultOf
// gives them. Handles are the host's descriptors.
// An open or read of a FIFO, terminal or device that waits ends with
// Interrupted when a break is noted (the break watch's signals).
//
// A directory that the lookup cannot list (the host fails to open or read
// it) fails the open or create with that failure, as dosFaultOf gives it: it
// is never taken for a missing entry, which would create a second "mail.in"
// beside the one there.
class PosixFileSystem : public FileSystem {
 public:
  // `lister` lists directories for the lookup; tests give one that fails.
  explicit PosixFileSystem(DirectoryLister lister = listDirectory);
  ~PosixFileSystem() override;
  PosixFileSystem(const PosixFileSystem&) = delete;
  PosixFileSystem& operator=(const PosixFileSystem&) = delete;

  char currentDrive() override;
  std::optional<std::string> currentDirectory(char drive) override;
  OpenResult open(const FileName& name, Access access) override;
  OpenResult create(const FileName& name) override;
  CountResult read(FileHandle handle, char* data, std::size_t size) override;
  CountResult write(FileHandle handle, const char* data, std::size_t size) override;
  CountResult readAt(FileHandle handle, std::int64_t offset, char* data, std::size_t size) override;
  AppendResult append(FileHandle handle, const char* data, std::size_t size) override;
  DosFault reserve(FileHandle handle, std::size_t bytes) override;
  ChangeResult changeByte(FileHandle handle, std::int64_t offset, char from, char to) override;
  DosFault seek(FileHandle handle, std::int64_t offset) override;
  LengthResult length(FileHandle handle) override;
  DosFault truncate(FileHandle handle) override;
  DosFault close(FileHandle handle) override;
  // The BBS on Linux passes over the piece that holds a mark.
  bool importStopsAtEndMark() const override { return false; }
  std::string displayName(const FileName& name) override;
  bool isCharacterDevice(FileHandle handle) override;
  void setRawMode(FileHandle handle) override;
  void resetDisks() override;

 private:
  struct TerminalMode;  // the host's terminal settings, kept out of this header

  void restoreTerminal(FileHandle handle);
  OpenResult adopt(int fd, int flags);
  // Sets or takes off O_APPEND where it is not so already; false, errno set,
  // when the host refuses.
  bool setAppending(FileHandle handle, bool on);

  std::map<FileHandle, std::unique_ptr<TerminalMode>> rawTerminals_;
  std::set<FileHandle> mayWait_;     // not regular files: a read may wait
  std::set<FileHandle> appending_;  // O_APPEND on
  DirectoryLister lister_;
};

}  // namespace zarpel
