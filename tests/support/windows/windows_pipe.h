#pragma once

#include <cstddef>
#include <string>

namespace zarpel::testing {

// An anonymous pipe of the host's for a standard stream: its write end can be
// inherited by a child, its read end stays with the test and is read only
// when the test says so.
class WindowsPipe {
 public:
  WindowsPipe();
  ~WindowsPipe();
  WindowsPipe(const WindowsPipe&) = delete;
  WindowsPipe& operator=(const WindowsPipe&) = delete;

  // A HANDLE.
  void* writeEnd() const { return writeEnd_; }
  // Writes into the pipe until it takes no more, and gives back those
  // bytes; the write end then blocks again.
  std::string fill();
  // Waits for `count` bytes.
  std::string read(std::size_t count);
  // Closes the write end and reads what is left, up to the end.
  std::string closeAndReadRest();

 private:
  void* readEnd_ = nullptr;
  void* writeEnd_ = nullptr;
};

}  // namespace zarpel::testing
