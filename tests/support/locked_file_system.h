#pragma once

#include <mutex>

#include "platform/file_system.h"

namespace zarpel::testing {

// Forwards every call to an inner file system one at a time, whichever
// thread makes it: the double is no safer from two threads than a plain
// container, and the read-ahead's worker calls readAt beside the run.
class LockedFileSystem : public FileSystem {
 public:
  explicit LockedFileSystem(FileSystem& inner) : inner_(inner) {}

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
  bool importStopsAtEndMark() const override;
  std::string displayName(const FileName& name) override;
  bool isCharacterDevice(FileHandle handle) override;
  void setRawMode(FileHandle handle) override;
  void resetDisks() override;

 private:
  mutable std::mutex mutex_;
  FileSystem& inner_;
};

}  // namespace zarpel::testing
