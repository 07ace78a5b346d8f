/*
 * Makes, fills and drains an anonymous pipe for a child's standard stream. fill() stuffs it until
 * a 512-byte write gets nothing in, read() takes bytes off again, and closeAndReadRest() collects
 * the remainder.
 */
#include "support/windows/windows_pipe.h"

#include <windows.h>

#include <stdexcept>

namespace zarpel::testing {

WindowsPipe::WindowsPipe() {
  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  if (::CreatePipe(&readEnd_, &writeEnd_, &inherited, 0) == 0) throw std::runtime_error("CreatePipe");
  ::SetHandleInformation(readEnd_, HANDLE_FLAG_INHERIT, 0);
}

WindowsPipe::~WindowsPipe() {
  if (writeEnd_ != nullptr) ::CloseHandle(writeEnd_);
  ::CloseHandle(readEnd_);
}

std::string WindowsPipe::fill() {
  // Without waiting, a write into a full pipe takes nothing and returns.
  DWORD mode = PIPE_NOWAIT;
  if (::SetNamedPipeHandleState(writeEnd_, &mode, nullptr, nullptr) == 0) throw std::runtime_error("PIPE_NOWAIT");
  std::string filled;
  const std::string chunk(512, 'f');
  DWORD put = 0;
  while (::WriteFile(writeEnd_, chunk.data(), static_cast<DWORD>(chunk.size()), &put, nullptr) != 0 && put != 0) {
    filled.append(chunk, 0, put);
  }
  mode = PIPE_WAIT;
  if (::SetNamedPipeHandleState(writeEnd_, &mode, nullptr, nullptr) == 0) throw std::runtime_error("PIPE_WAIT");
  return filled;
}

std::string WindowsPipe::read(std::size_t count) {
  std::string bytes(count, '\0');
  std::size_t got = 0;
  while (got < count) {
    DWORD now = 0;
    // One call may bring fewer bytes than asked, hence the loop; a failure or a closed pipe ends
    // it early and the result is shorter.
    if (::ReadFile(readEnd_, bytes.data() + got, static_cast<DWORD>(count - got), &now, nullptr) == 0 || now == 0) {
      break;
    }
    got += now;
  }
  bytes.resize(got);
  return bytes;
}

// The end comes only once every copy of the write end is closed, so while a child still holds an
// inherited one, this waits.
std::string WindowsPipe::closeAndReadRest() {
  ::CloseHandle(writeEnd_);
  // Null keeps the destructor from closing the handle twice.
  writeEnd_ = nullptr;
  std::string rest;
  char buffer[4096];
  DWORD now = 0;
  while (::ReadFile(readEnd_, buffer, sizeof buffer, &now, nullptr) != 0 && now != 0) rest.append(buffer, now);
  return rest;
}

}  // namespace zarpel::testing
