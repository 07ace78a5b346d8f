#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/file_system.h"

namespace zarpel {

// The DOS file services on a Windows host, which kept DOS's file model:
// drives are the host's, each with the current directory the process has for
// it, and a drive the host lacks is DOS's invalid drive. The host finds names
// without regard to letter case; the spelling is tried first, so that a long
// name finds its entry and "mail.in" is created in the case written, then the
// name the rules made (a long base name with its point). A created file that
// exists by then is opened as it is, not emptied. Opens share reading and
// writing with others (DOS's compatibility mode): a file another program
// holds without sharing is a SharingViolation, a locked range a
// LockViolation. Host errors are the DOS extended errors and map through
// dosFaultOf; a name that does not convert to the ANSI code page is refused
// as the host refuses a bad name. A write on a full disk takes what fits and
// reports no fault. An append goes through the same file reopened for
// appending only, the host's own atomic write at the end. reserve asks the
// volume for the room the caller may still use (its quota included). A read of a pipe
// or a console that waits ends with Interrupted when a break is noted.
class WindowsFileSystem : public FileSystem {
 public:
  WindowsFileSystem();
  ~WindowsFileSystem() override;
  WindowsFileSystem(const WindowsFileSystem&) = delete;
  WindowsFileSystem& operator=(const WindowsFileSystem&) = delete;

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
  // The BBS on Windows ends its reading at the first mark.
  bool importStopsAtEndMark() const override { return true; }
  std::string displayName(const FileName& name) override;
  bool isCharacterDevice(FileHandle handle) override;
  void setRawMode(FileHandle handle) override;
  void resetDisks() override;

 private:
  struct OpenFile;  // the host's handle and what is known of it, kept out of this header

  OpenResult adopt(void* hostHandle);
  OpenFile* find(FileHandle handle);

  // readAt may look a handle up from a second thread.
  std::mutex filesGuard_;
  std::map<FileHandle, std::unique_ptr<OpenFile>> files_;
  FileHandle next_ = 5;  // DOS gave its programs 5 as the first free handle
};

}  // namespace zarpel
