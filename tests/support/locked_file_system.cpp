#include "support/locked_file_system.h"

namespace zarpel::testing {

char LockedFileSystem::currentDrive() {
  const std::lock_guard<std::mutex> lock(mutex_);
  return inner_.currentDrive();
}

std::optional<std::string> LockedFileSystem::currentDirectory(char drive) {
  const std::lock_guard<std::mutex> lock(mutex_);
  return inner_.currentDirectory(drive);
}

OpenResult LockedFileSystem::open(const FileName& name, Access access) {
  const std::lock_guard<std::mutex> lock(mutex_);
  return inner_.open(name, access);
}

OpenResult LockedFileSystem::create(const FileName& name) {
  const std::lock_guard<std::mutex> lock(mutex_);
  return inner_.create(name);
}

CountResult LockedFileSystem::read(FileHandle handle, char* data, std::size_t size) {
  const std::lock_guard<std::mutex> lock(mutex_);
  return inner_.read(handle, data, size);
}

CountResult LockedFileSystem::write(FileHandle handle, const char* data, std::size_t size) {
  const std::lock_guard<std::mutex> lock(mutex_);
  return inner_.write(handle, data, size);
}

CountResult LockedFileSystem::readAt(FileHandle handle, std::int64_t offset, char* data, std::size_t size) {
  const std::lock_guard<std::mutex> lock(mutex_);
  return inner_.readAt(handle, offset, data, size);
}

AppendResult LockedFileSystem::append(FileHandle handle, const char* data, std::size_t size) {
  const std::lock_guard<std::mutex> lock(mutex_);
  return inner_.append(handle, data, size);
}

DosFault LockedFileSystem::reserve(FileHandle handle, std::size_t bytes) {
  const std::lock_guard<std::mutex> lock(mutex_);
  return inner_.reserve(handle, bytes);
}

ChangeResult LockedFileSystem::changeByte(FileHandle handle, std::int64_t offset, char from, char to) {
  const std::lock_guard<std::mutex> lock(mutex_);
  return inner_.changeByte(handle, offset, from, to);
}

DosFault LockedFileSystem::seek(FileHandle handle, std::int64_t offset) {
  const std::lock_guard<std::mutex> lock(mutex_);
  return inner_.seek(handle, offset);
}

LengthResult LockedFileSystem::length(FileHandle handle) {
  const std::lock_guard<std::mutex> lock(mutex_);
  return inner_.length(handle);
}

DosFault LockedFileSystem::truncate(FileHandle handle) {
  const std::lock_guard<std::mutex> lock(mutex_);
  return inner_.truncate(handle);
}

DosFault LockedFileSystem::close(FileHandle handle) {
  const std::lock_guard<std::mutex> lock(mutex_);
  return inner_.close(handle);
}

bool LockedFileSystem::importStopsAtEndMark() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return inner_.importStopsAtEndMark();
}

std::string LockedFileSystem::displayName(const FileName& name) {
  const std::lock_guard<std::mutex> lock(mutex_);
  return inner_.displayName(name);
}

bool LockedFileSystem::isCharacterDevice(FileHandle handle) {
  const std::lock_guard<std::mutex> lock(mutex_);
  return inner_.isCharacterDevice(handle);
}

void LockedFileSystem::setRawMode(FileHandle handle) {
  const std::lock_guard<std::mutex> lock(mutex_);
  inner_.setRawMode(handle);
}

void LockedFileSystem::resetDisks() {
  const std::lock_guard<std::mutex> lock(mutex_);
  inner_.resetDisks();
}

}  // namespace zarpel::testing
