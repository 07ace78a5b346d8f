#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "platform/file_system.h"

namespace zarpel {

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
// AccessDenied for a directory; create likewise, DirectoryFull on a full
// disk. A write on a full disk takes what fits and reports no fault. Other
// host failures as dosFaultOf gives them. Handles are the host's descriptors.
// An open or read of a FIFO, terminal or device that waits ends with
// Interrupted when a break is noted (the break watch's signals).
class PosixFileSystem : public FileSystem {
 public:
  PosixFileSystem();
  ~PosixFileSystem() override;
  PosixFileSystem(const PosixFileSystem&) = delete;
  PosixFileSystem& operator=(const PosixFileSystem&) = delete;

  char currentDrive() override;
  std::optional<std::string> currentDirectory(char drive) override;
  OpenResult open(const FileName& name, Access access) override;
  OpenResult create(const FileName& name) override;
  CountResult read(FileHandle handle, char* data, std::size_t size) override;
  CountResult write(FileHandle handle, const char* data, std::size_t size) override;
  AppendResult append(FileHandle handle, const char* data, std::size_t size) override;
  ChangeResult changeByte(FileHandle handle, std::int64_t offset, char from, char to) override;
  DosFault seek(FileHandle handle, std::int64_t offset) override;
  LengthResult length(FileHandle handle) override;
  DosFault truncate(FileHandle handle) override;
  DosFault close(FileHandle handle) override;
  bool isSameFile(FileHandle handle, const FileName& name) override;
  std::string displayName(const FileName& name) override;
  bool isCharacterDevice(FileHandle handle) override;
  void setRawMode(FileHandle handle) override;
  void resetDisks() override;

 private:
  struct TerminalMode;  // the host's terminal settings, kept out of this header

  void restoreTerminal(FileHandle handle);

  std::map<FileHandle, std::unique_ptr<TerminalMode>> rawTerminals_;
  std::set<FileHandle> mayWait_;  // not regular files: a read may wait
};

}  // namespace zarpel
