#include "support/windows/windows_e2e_run.h"

#include <windows.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

namespace zarpel::testing {

namespace {

namespace fs = std::filesystem;

std::runtime_error failure(const std::string& what) {
  return std::runtime_error(what + ": " + std::system_category().message(static_cast<int>(::GetLastError())));
}

// Converts from the ANSI code page in two calls, the first measuring and the second filling. The
// API fails on a zero length, so empty text returns early.
std::wstring wide(std::string_view bytes) {
  if (bytes.empty()) return {};
  const int size = static_cast<int>(bytes.size());
  std::wstring text(static_cast<std::size_t>(::MultiByteToWideChar(CP_ACP, 0, bytes.data(), size, nullptr, 0)), L'\0');
  ::MultiByteToWideChar(CP_ACP, 0, bytes.data(), size, text.data(), static_cast<int>(text.size()));
  return text;
}

// A file the child writes into, readable once it has ended.
class Capture {
 public:
  explicit Capture(const fs::path& file) : file_(file) {
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    handle_ = ::CreateFileW(file.wstring().c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                            CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY, nullptr);
    if (handle_ == INVALID_HANDLE_VALUE) throw failure("capture file");
  }
  ~Capture() {
    if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
    std::error_code ignored;
    fs::remove(file_, ignored);
  }
  HANDLE handle() const { return handle_; }
  std::string bytes() {
    ::CloseHandle(handle_);
    // Marked invalid so that the destructor does not close the handle a second time.
    handle_ = INVALID_HANDLE_VALUE;
    std::ifstream in(file_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private:
  fs::path file_;
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

fs::path freshDirectory(const char* stem) {
  static std::atomic<int> made{0};
  // A directory left by an earlier process with the same id makes create_directory return false,
  // and the next number is tried: after "zarpel-out-412-0" comes "zarpel-out-412-1".
  for (;;) {
    const fs::path dir =
        fs::temp_directory_path() / (stem + std::to_string(::GetCurrentProcessId()) + "-" + std::to_string(made++));
    if (fs::create_directory(dir)) return dir;
  }
}

}  // namespace

struct RunningExe::Parts {
  explicit Parts(const fs::path& dir) : captures(dir), out(dir / "out"), err(dir / "err") {}
  // Runs before the captures are destroyed: while the child still holds its inherited handles,
  // Windows would not let their files be deleted.
  ~Parts() {
    if (process != nullptr) {
      ::TerminateProcess(process, 255);
      ::WaitForSingleObject(process, INFINITE);
      ::CloseHandle(process);
    }
  }

  fs::path captures;
  Capture out;
  Capture err;
  HANDLE process = nullptr;
};

RunningExe::RunningExe(std::string_view commandText, const std::string& cwd, void* output, const std::string& exe)
    : parts_(std::make_unique<Parts>(freshDirectory("zarpel-out-"))) {
  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  const HANDLE nul =
      ::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited, OPEN_EXISTING, 0, nullptr);
  if (nul == INVALID_HANDLE_VALUE) throw failure("NUL");

  const std::wstring program = fs::absolute(fs::path(exe)).wstring();
  std::wstring commandLine = L"\"" + program + L"\"" + wide(commandText);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = nul;
  startup.hStdOutput = output != nullptr ? static_cast<HANDLE>(output) : parts_->out.handle();
  startup.hStdError = parts_->err.handle();
  PROCESS_INFORMATION child{};
  const std::wstring directory = wide(cwd);
  const BOOL started = ::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                        directory.c_str(), &startup, &child);
  ::CloseHandle(nul);
  if (started == 0) throw failure("CreateProcessW");
  ::CloseHandle(child.hThread);
  parts_->process = child.hProcess;
}

RunningExe::~RunningExe() {
  // Copied first, because reset destroys Parts, which must close and remove the files before the
  // directory goes.
  const fs::path captures = parts_->captures;
  parts_.reset();
  std::error_code ignored;
  fs::remove_all(captures, ignored);
}

bool RunningExe::endsWithin(unsigned long milliseconds) {
  return ::WaitForSingleObject(parts_->process, milliseconds) == WAIT_OBJECT_0;
}

ExeResult RunningExe::result() {
  ::WaitForSingleObject(parts_->process, INFINITE);
  DWORD status = 0;
  ::GetExitCodeProcess(parts_->process, &status);
  ::CloseHandle(parts_->process);
  // Null tells the destructor of Parts that no process is left to end.
  parts_->process = nullptr;
  ExeResult result;
  result.status = status;
  result.out = parts_->out.bytes();
  result.err = parts_->err.bytes();
  return result;
}

ExeResult runExe(std::string_view commandText, const std::string& cwd, const std::string& exe) {
  return RunningExe(commandText, cwd, nullptr, exe).result();
}

}  // namespace zarpel::testing
