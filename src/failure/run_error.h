#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zarpel {

// The failure codes the server can meet. The numbers are those the BBS sysop
// sees on standard error and in the manual page; they never change.
enum class Code : std::uint8_t {
  IllegalFunctionCall = 5,
  Overflow = 6,
  OutOfMemory = 7,
  SubscriptOutOfRange = 9,
  TypeMismatch = 13,
  OutOfStringSpace = 14,
  DeviceTimeout = 24,
  DeviceFault = 25,
  OutOfPaper = 27,
  BadFileNameOrNumber = 52,
  FileNotFound = 53,
  BadFileMode = 54,
  FileAlreadyOpen = 55,
  DeviceIoError = 57,
  DiskFull = 61,
  InputPastEndOfFile = 62,
  BadFileName = 64,
  TooManyFiles = 67,
  DeviceUnavailable = 68,
  PermissionDenied = 70,
  DiskNotReady = 71,
  DiskMediaError = 72,
  PathFileAccessError = 75,
  PathNotFound = 76,
};

// The fixed message of a code, e.g. "File not found" for 53.
std::string_view messageOf(Code code);

inline int numberOf(Code code) { return static_cast<int>(code); }

// What a missing file means to the step that opens it: only the steps that
// open the run's input files (ZARPel.cfg, the request, hroute.sys) ask for
// the misconfiguration notice; any other open of a missing file just fails.
enum class IfMissing : std::uint8_t { Fail, NoticeToSysop };

// The one exception type of the server. Only the error trap catches it; every
// other component lets it pass, so a failure abandons the step in progress.
// A failure of one named file carries its name as the host shows it.
class RunError {
 public:
  explicit RunError(Code code, std::string file = {}, IfMissing ifMissing = IfMissing::Fail)
      : code_(code), file_(std::move(file)), ifMissing_(ifMissing) {}
  Code code() const { return code_; }
  const std::string& file() const { return file_; }
  // Whether the trap writes the misconfiguration notice: a missing file (53)
  // whose step asked for it.
  bool asksForNotice() const { return code_ == Code::FileNotFound && ifMissing_ == IfMissing::NoticeToSysop; }

 private:
  Code code_;
  std::string file_;
  IfMissing ifMissing_;
};

// Raises the failure at the point where it happened; never returns.
[[noreturn]] void raise(Code code);
// The same for a failure of the file named `file`; `ifMissing` as the step
// that opened it asked.
[[noreturn]] void raise(Code code, std::string file, IfMissing ifMissing = IfMissing::Fail);

}  // namespace zarpel
