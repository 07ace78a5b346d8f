// What zarpel-try needs of a Windows host.

#include <windows.h>

#include <cstdlib>
#include <string>

#include "tools/try_run.h"

namespace fs = std::filesystem;

namespace zarpel::tool {

namespace {

class Handle {
 public:
  explicit Handle(HANDLE handle = INVALID_HANDLE_VALUE) : handle_(handle) {}
  ~Handle() { reset(); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE get() const { return handle_; }
  HANDLE* put() { return &handle_; }
  void reset() {
    if (handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr) ::CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
  }

 private:
  HANDLE handle_;
};

std::string lastError() { return "Windows error " + std::to_string(::GetLastError()); }

Handle nullDevice(DWORD access) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  return Handle(::CreateFileW(L"NUL", access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr));
}

// Starts `commandLine` in `dir` (none: the tool's own) with standard input
// and output NUL and standard error, or standard output when `output`, a
// pipe; returns what came through it and the exit code.
bool runCaptured(const std::wstring& program, std::wstring commandLine, const fs::path* dir, bool output,
                 std::string& captured, DWORD& code) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  Handle readEnd;
  Handle writeEnd;
  if (::CreatePipe(readEnd.put(), writeEnd.put(), &inherit, 0) == 0) fail("cannot make a pipe: " + lastError());
  ::SetHandleInformation(readEnd.get(), HANDLE_FLAG_INHERIT, 0);
  Handle in = nullDevice(GENERIC_READ);
  Handle out = nullDevice(GENERIC_WRITE);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in.get();
  startup.hStdOutput = output ? writeEnd.get() : out.get();
  startup.hStdError = output ? out.get() : writeEnd.get();
  PROCESS_INFORMATION process{};
  const std::wstring where = dir != nullptr ? dir->wstring() : std::wstring();
  if (::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                       dir != nullptr ? where.c_str() : nullptr, &startup, &process) == 0) {
    return false;
  }
  Handle thread(process.hThread);
  Handle child(process.hProcess);
  writeEnd.reset();
  char buffer[4096];
  DWORD got = 0;
  while (::ReadFile(readEnd.get(), buffer, sizeof buffer, &got, nullptr) != 0 && got > 0) captured.append(buffer, got);
  ::WaitForSingleObject(child.get(), INFINITE);
  code = 0;
  ::GetExitCodeProcess(child.get(), &code);
  return true;
}

}  // namespace

fs::path selfPath(const char*) {
  std::wstring name(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = ::GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
    if (length < name.size()) {
      name.resize(length);
      return name;
    }
    name.resize(name.size() * 2);
  }
}

// A base name of at most eight characters and no point, in the folder for
// temporary files.
fs::path makeScratch() {
  std::error_code error;
  const fs::path base = fs::temp_directory_path(error);
  if (error) fail("cannot find the folder for temporary files: " + error.message());
  for (unsigned attempt = 0; attempt < 1000; ++attempt) {
    const unsigned number =
        (static_cast<unsigned>(::GetTickCount()) * 7919U + ::GetCurrentProcessId() + attempt) % 1000000U;
    const fs::path dir = base / ("zp" + std::to_string(100000 + number % 900000));
    if (::CreateDirectoryW(dir.wstring().c_str(), nullptr) != 0) return dir;
  }
  fail("cannot make a scratch folder in " + base.string() + ": " + lastError());
}

ServerEnd launchServer(const fs::path& server, const fs::path& dir, const std::string& request) {
  const std::wstring program = server.wstring();
  const std::wstring commandLine = L"\"" + program + L"\" " + fs::path(request).wstring();
  ServerEnd end;
  DWORD code = 0;
  if (!runCaptured(program, commandLine, &dir, false, end.standardError, code)) {
    end.standardError = "zarpel-try: cannot run " + server.string() + ": " + lastError() + "\r\n";
    code = 127;
  }
  end.exited = true;
  end.status = static_cast<int>(code);
  return end;
}

std::optional<std::string> outputOf(const fs::path& program, const std::vector<std::string>& args) {
  std::wstring commandLine = L"\"" + program.wstring() + L"\"";
  for (const std::string& arg : args) commandLine += L" \"" + fs::path(arg).wstring() + L"\"";
  std::string captured;
  DWORD code = 0;
  if (!runCaptured(program.wstring(), commandLine, nullptr, true, captured, code) || code != 0) return std::nullopt;
  return captured;
}

bool mayRead(const fs::path& path) {
  std::error_code error;
  return fs::exists(path, error);
}
bool mayWrite(const fs::path& path) {
  const DWORD attributes = ::GetFileAttributesW(path.wstring().c_str());
  // The read-only mark of a folder says nothing of its rights.
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return true;
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) == 0;
}
bool mayRun(const fs::path& path) {
  std::error_code error;
  return fs::is_regular_file(path, error);
}
bool runsAsRoot() { return false; }

}  // namespace zarpel::tool
