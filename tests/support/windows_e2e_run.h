#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace zarpel::testing {

// A BBS server directory on the real disk, made fresh below the host's
// temporary directory and removed with everything in it when it goes. Paths
// below it are given relative to it, with '\'.
class WindowsBbs {
 public:
  WindowsBbs();
  ~WindowsBbs();
  WindowsBbs(const WindowsBbs&) = delete;
  WindowsBbs& operator=(const WindowsBbs&) = delete;

  const std::string& root() const { return root_; }
  // The host path of `relative`, with the drive.
  std::string path(std::string_view relative) const;

  // Copies the tree's example server directory (examples/) in.
  void copyExamples() const;
  // Writes the file's bytes, making the directories above it.
  void write(std::string_view relative, std::string_view bytes) const;
  void remove(std::string_view relative) const;
  // The file's bytes, or nothing when it does not exist.
  std::optional<std::string> read(std::string_view relative) const;

 private:
  std::string root_;
};

struct ExeResult {
  unsigned long status = 0;
  std::string out;
  std::string err;
};

// The built zarpel.exe, started with `commandText` written after its name in
// the command line, as it is, in `cwd`; standard input is NUL, standard
// output and standard error are captured, or standard output is `output`
// (an inheritable HANDLE) when one is given, and is then not captured. It
// shares the test's console, when there is one. A run still going when the
// object goes is ended.
class RunningExe {
 public:
  RunningExe(std::string_view commandText, const std::string& cwd, void* output = nullptr);
  ~RunningExe();
  RunningExe(const RunningExe&) = delete;
  RunningExe& operator=(const RunningExe&) = delete;

  // Whether the run ends within `milliseconds`.
  bool endsWithin(unsigned long milliseconds);
  // Waits for the end.
  ExeResult result();

 private:
  struct Parts;  // the host's handles, kept out of this header

  std::unique_ptr<Parts> parts_;
};

// Runs it to its end.
ExeResult runExe(std::string_view commandText, const std::string& cwd);

}  // namespace zarpel::testing
