#include "textfile/open_files.h"

#include <algorithm>
#include <cstdint>

#include "failure/file_fault.h"

namespace zarpel {

void InputState::allocate(bool device) {
  // A device is read one byte at a time: it has no blocks to wait for.
  size = device ? 1 : kBlock;
  readAt = device ? 0 : kCarry;
  const std::size_t total = readAt + size + kSlack + 64;
  storage = std::make_unique_for_overwrite<char[]>(total);
  const auto address = reinterpret_cast<std::uintptr_t>(storage.get());
  buffer = storage.get() + ((64 - address % 64) % 64);
  std::fill(buffer + readAt + size, buffer + readAt + size + kSlack, '\0');
  count = position = readAt;
}

bool OpenFiles::anyOpenWithPath(const std::string& path) const {
  for (const auto& slot : slots_) {
    if (slot && slot->name.path == path) return true;
  }
  return false;
}

std::size_t OpenFiles::takeRoom(const FileName& name) {
  const std::size_t bytes = kBufferBytes + TextStore::costOf(name.path.size());
  store_.takeBuffer(bytes);
  return bytes;
}

OpenFile& OpenFiles::enter(int number, std::unique_ptr<OpenFile> file) {
  slots_[number] = std::move(file);
  return *slots_[number];
}

void OpenFiles::release(int number) {
  if (!validNumber(number) || !slots_[number]) return;
  store_.giveBuffer(slots_[number]->storeBytes);
  slots_[number].reset();
}

void OpenFiles::close(int number) {
  OpenFile* file = find(number);
  if (file == nullptr) return;
  const FileCall call = file->device ? FileCall::DeviceTransfer : FileCall::Transfer;
  const FileName name = file->name;
  const DosFault fault = files_.close(file->handle);
  release(number);
  if (fault != DosFault::None) raiseFileFault(fault, call, files_, name);
}

void OpenFiles::closeAll() {
  for (int number = 1; number <= kHighestNumber; ++number) close(number);
}

}  // namespace zarpel
