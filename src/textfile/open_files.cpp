#include "textfile/open_files.h"

#include <algorithm>
#include <cstdint>

#include "failure/file_fault.h"
#include "failure/run_error.h"

namespace zarpel {

DosName OpenFiles::checkOpen(std::string_view name, int number) {
  if (name.empty()) raise(Code::BadFileNameOrNumber);
  DosName dos = makeDosName(name, files_);
  if (!validNumber(number)) raise(Code::BadFileNameOrNumber);
  if (find(number) != nullptr) raise(Code::FileAlreadyOpen);
  if (dos.device) raise(Code::DeviceUnavailable, std::string(name));
  return dos;
}

bool OpenFiles::anyOpenWithPath(const std::string& path) const {
  for (const auto& slot : slots_) {
    if (slot && slot->name.path == path) return true;
  }
  return false;
}

std::size_t OpenFiles::takeRoom(const FileName& name) {
  // A path of 10 bytes takes 512 + 12 = 524 bytes.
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
  const FileStep step = transferOf(file->device);
  const FileName name = file->name;
  // Its worker reads the handle until it is joined.
  file->readAhead.reset();
  // A writer holds no handle until its message goes in.
  const DosFault fault = file->handle >= 0 ? files_.close(file->handle) : DosFault::None;
  release(number);
  if (fault != DosFault::None) raiseFileFault(fault, step, files_, name);
}

void OpenFiles::closeAll() {
  for (int number = 1; number <= kHighestNumber; ++number) close(number);
}

}  // namespace zarpel
