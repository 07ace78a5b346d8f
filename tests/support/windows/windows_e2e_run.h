#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "support/disk_bbs.h"

// The one launcher of the real server binary on a Windows host. The server
// directory is a DiskBbs (support/disk_bbs.h).
namespace zarpel::testing {

struct ExeResult {
  unsigned long status = 0;
  std::string out;
  std::string err;
};

// The built zarpel.exe (or `exe`), started with `commandText` written after its name in
// the command line, as it is, in `cwd`; standard input is NUL, standard
// output and standard error are captured, or standard output is `output`
// (an inheritable HANDLE) when one is given, and is then not captured. It
// shares the test's console, when there is one. A run still going when the
// object goes is ended.
class RunningExe {
 public:
  RunningExe(std::string_view commandText, const std::string& cwd, void* output = nullptr,
             const std::string& exe = ZARPEL_BINARY);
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
ExeResult runExe(std::string_view commandText, const std::string& cwd, const std::string& exe = ZARPEL_BINARY);

}  // namespace zarpel::testing
