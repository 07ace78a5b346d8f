#include "platform/windows/windows_file_system.h"

#include <windows.h>

#include <string_view>
#include <utility>
#include <vector>

#include "platform/dos_path.h"
#include "platform/windows/windows_break_watch.h"
#include "platform/windows/windows_code_page.h"
#include "platform/windows/windows_error.h"

namespace zarpel {

struct WindowsFileSystem::OpenFile {
  HANDLE handle = INVALID_HANDLE_VALUE;
  // The same file opened again for appending only, made at the first append.
  HANDLE appender = INVALID_HANDLE_VALUE;
  DWORD type = FILE_TYPE_UNKNOWN;
  bool console = false;  // a console input handle
  bool raw = false;
  DWORD savedMode = 0;  // the console's mode before raw mode
};

namespace {

// DOS's compatibility mode: others may read and write the file meanwhile.
constexpr DWORD kShareLikeDos = FILE_SHARE_READ | FILE_SHARE_WRITE;
// One call moves at most this much: the host counts transfers in 32 bits.
constexpr std::size_t kMaxTransfer = 0x40000000;

bool driveExists(char drive) {
  if (drive < 'A' || drive > 'Z') return false;
  return ((::GetLogicalDrives() >> (drive - 'A')) & 1U) != 0;
}

char workingDrive() {
  std::wstring dir(MAX_PATH + 1, L'\0');
  const DWORD got = ::GetCurrentDirectoryW(static_cast<DWORD>(dir.size()), dir.data());
  // A working directory on a network share (\\server\share) has no letter;
  // relative names then go to C:'s current directory.
  if (got < 2 || got >= dir.size() || dir[1] != L':' || dir[0] > 0x7F) return 'C';
  return dosUpper(static_cast<char>(dir[0]));
}

bool isMissing(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

std::string joined(char drive, const DosPath& path) {
  std::string host{drive, ':'};
  if (path.rooted) host += '\\';
  for (std::size_t i = 0; i < path.components.size(); ++i) {
    if (i > 0) host += '\\';
    host += path.components[i];
  }
  return host;
}

// The host names to try for a DOS name, in order: the spelling, then the
// path the name rules made when it differs in more than letter case.
struct HostNames {
  DosFault fault = DosFault::None;
  std::vector<std::wstring> tries;
};

HostNames hostNamesOf(const FileName& name) {
  const DosPath path = splitDosPath(name.path);
  const char drive = path.drive != 0 ? path.drive : workingDrive();
  if (!driveExists(drive)) return HostNames{DosFault::InvalidDrive, {}};
  const DosPath spelling = splitDosPath(name.spelling);
  // A spelling that does not go component for component with the path is no guide.
  const bool guides = spelling.drive == path.drive && spelling.rooted == path.rooted &&
                      spelling.components.size() == path.components.size();
  std::vector<std::string> tries;
  if (guides) tries.push_back(joined(drive, spelling));
  const std::string plain = joined(drive, path);
  if (tries.empty() || dosUpperCased(tries.front()) != dosUpperCased(plain)) tries.push_back(plain);

  HostNames names;
  for (const std::string& host : tries) {
    if (std::optional<std::wstring> wide = wideOf(host)) names.tries.push_back(std::move(*wide));
  }
  if (names.tries.empty()) names.fault = badNameFault();
  return names;
}

HANDLE openHost(const std::wstring& path, DWORD access, DWORD disposition) {
  return ::CreateFileW(path.c_str(), access, kShareLikeDos, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Opens whatever the name leads to, a directory too, to ask about it.
HANDLE openToAsk(const std::wstring& path) {
  return ::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

DWORD accessFor(Access access) {
  // The attributes too: the length of a file opened for writing only is asked.
  switch (access) {
    case Access::Read: return GENERIC_READ;
    case Access::ReadWrite: return GENERIC_READ | GENERIC_WRITE;
    case Access::Write: return GENERIC_WRITE | FILE_READ_ATTRIBUTES;
  }
  return GENERIC_READ;
}

DWORD transferSize(std::size_t size) { return static_cast<DWORD>(size < kMaxTransfer ? size : kMaxTransfer); }

// The final path as the host reports it, without its "\\?\" prefix.
std::optional<std::wstring> finalPathOf(HANDLE handle) {
  std::wstring path(MAX_PATH + 1, L'\0');
  DWORD got = ::GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()), VOLUME_NAME_DOS);
  if (got >= path.size()) {
    path.resize(got + 1);
    got = ::GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()), VOLUME_NAME_DOS);
  }
  if (got == 0 || got >= path.size()) return std::nullopt;
  path.resize(got);
  constexpr std::wstring_view kUnc = L"\\\\?\\UNC\\";
  constexpr std::wstring_view kLocal = L"\\\\?\\";
  if (path.rfind(kUnc, 0) == 0) return L"\\\\" + path.substr(kUnc.size());
  if (path.rfind(kLocal, 0) == 0) return path.substr(kLocal.size());
  return path;
}

std::optional<std::wstring> fullPathOf(const std::wstring& path) {
  const DWORD needed = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return std::nullopt;
  std::wstring full(needed, L'\0');
  const DWORD got = ::GetFullPathNameW(path.c_str(), needed, full.data(), nullptr);
  if (got == 0 || got >= needed) return std::nullopt;
  full.resize(got);
  return full;
}

// Waits until the console holds a typed character or a break is noted; false
// for the break. The console's handle is signalled by any input record, so
// mouse, focus and key-release records are read away and the wait goes on.
bool waitForTyping(HANDLE console) {
  const HANDLE waits[2] = {console, static_cast<HANDLE>(breakSignal())};
  for (;;) {
    if (breakPending()) return false;
    const DWORD woke = ::WaitForMultipleObjects(2, waits, FALSE, INFINITE);
    if (woke != WAIT_OBJECT_0) return woke == WAIT_FAILED;  // the read says what failed
    INPUT_RECORD records[16];
    DWORD got = 0;
    if (::PeekConsoleInputW(console, records, 16, &got) == 0 || got == 0) continue;
    for (DWORD i = 0; i < got; ++i) {
      const KEY_EVENT_RECORD& key = records[i].Event.KeyEvent;
      if (records[i].EventType == KEY_EVENT && key.bKeyDown && key.uChar.UnicodeChar != 0) return true;
    }
    ::ReadConsoleInputW(console, records, got, &got);
  }
}

}  // namespace

WindowsFileSystem::WindowsFileSystem() = default;

// A console left raw would outlive the run; handles the process drops itself.
WindowsFileSystem::~WindowsFileSystem() {
  for (const auto& [number, file] : files_) {
    if (file->raw) ::SetConsoleMode(file->handle, file->savedMode);
  }
}

char WindowsFileSystem::currentDrive() { return workingDrive(); }

std::optional<std::string> WindowsFileSystem::currentDirectory(char drive) {
  drive = dosUpper(drive);
  if (!driveExists(drive)) return std::nullopt;
  // The host keeps a current directory for each drive, as DOS did; "X:"
  // alone names it.
  const std::optional<std::wstring> full = fullPathOf(std::wstring{static_cast<wchar_t>(drive), L':'});
  if (!full || full->size() < 3 || (*full)[1] != L':') return std::nullopt;
  std::wstring_view dir = std::wstring_view(*full).substr(2);
  // Wine ends it with a backslash, Windows does not; the root keeps its own.
  if (dir.size() > 1 && dir.back() == L'\\') dir.remove_suffix(1);
  // A directory whose name has no bytes in the code page cannot be had.
  return bytesOf(dir);
}

OpenResult WindowsFileSystem::adopt(void* hostHandle) {
  auto file = std::make_unique<OpenFile>();
  file->handle = hostHandle;
  file->type = ::GetFileType(hostHandle);
  DWORD mode = 0;
  file->console = ::GetConsoleMode(hostHandle, &mode) != 0;
  const FileHandle number = next_++;
  const std::lock_guard<std::mutex> lock(filesGuard_);
  files_.emplace(number, std::move(file));
  return OpenResult{DosFault::None, number};
}

WindowsFileSystem::OpenFile* WindowsFileSystem::find(FileHandle handle) {
  const std::lock_guard<std::mutex> lock(filesGuard_);
  const auto found = files_.find(handle);
  return found == files_.end() ? nullptr : found->second.get();
}

OpenResult WindowsFileSystem::open(const FileName& name, Access access) {
  const HostNames names = hostNamesOf(name);
  if (names.fault != DosFault::None) return OpenResult{names.fault, -1};
  DWORD error = ERROR_PATH_NOT_FOUND;
  for (const std::wstring& path : names.tries) {
    // No FILE_FLAG_BACKUP_SEMANTICS: a directory is refused, as DOS refuses it.
    const HANDLE handle = openHost(path, accessFor(access), OPEN_EXISTING);
    if (handle != INVALID_HANDLE_VALUE) return adopt(handle);
    const DWORD failed = ::GetLastError();
    if (!isMissing(failed)) {
      error = failed;
      break;
    }
    // The folder one name reached holds no such file: the file is missing,
    // not its path, whatever the other name met (a long folder name is
    // there only as spelled).
    if (failed == ERROR_FILE_NOT_FOUND) error = failed;
  }
  return OpenResult{dosFaultOf(error, HostCall::Open), -1};
}

OpenResult WindowsFileSystem::create(const FileName& name) {
  const HostNames names = hostNamesOf(name);
  if (names.fault != DosFault::None) return OpenResult{names.fault, -1};
  // DOS opens a created file for reading and writing.
  const DWORD access = accessFor(Access::ReadWrite);
  // An entry that answers to either name is the file; only then is one made,
  // spelled as written.
  for (const std::wstring& path : names.tries) {
    const HANDLE handle = openHost(path, access, OPEN_EXISTING);
    if (handle != INVALID_HANDLE_VALUE) return adopt(handle);
    const DWORD error = ::GetLastError();
    if (!isMissing(error)) return OpenResult{dosFaultOf(error, HostCall::Create), -1};
  }
  // OPEN_ALWAYS: a file another program made since is kept, not emptied.
  const HANDLE handle = openHost(names.tries.front(), access, OPEN_ALWAYS);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    return OpenResult{dosFaultOf(error, HostCall::Create), -1};
  }
  return adopt(handle);
}

CountResult WindowsFileSystem::read(FileHandle handle, char* data, std::size_t size) {
  OpenFile* file = find(handle);
  if (file == nullptr) return CountResult{DosFault::Refused, 0};
  if (file->type == FILE_TYPE_PIPE) {
    // A pipe's handle cannot be waited for together with the break; look
    // for bytes or the writer's end every few milliseconds instead.
    for (;;) {
      DWORD waiting = 0;
      if (::PeekNamedPipe(file->handle, nullptr, 0, nullptr, &waiting, nullptr) == 0) {
        if (::GetLastError() == ERROR_BROKEN_PIPE) return CountResult{DosFault::None, 0};
        break;  // the read reports it
      }
      if (waiting > 0) break;
      if (breakPending()) return CountResult{DosFault::Interrupted, 0};
      ::Sleep(10);
    }
  } else if (file->console && !waitForTyping(file->handle)) {
    return CountResult{DosFault::Interrupted, 0};
  }
  DWORD got = 0;
  if (::ReadFile(file->handle, data, transferSize(size), &got, nullptr) == 0) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) return CountResult{DosFault::None, 0};
    if (error == ERROR_OPERATION_ABORTED && breakPending()) return CountResult{DosFault::Interrupted, 0};
    return CountResult{dosFaultOf(error, HostCall::Read), 0};
  }
  // A console read that Ctrl+C ended returns no bytes.
  if (got == 0 && file->console && breakPending()) return CountResult{DosFault::Interrupted, 0};
  return CountResult{DosFault::None, got};
}

CountResult WindowsFileSystem::readAt(FileHandle handle, std::int64_t offset, char* data, std::size_t size) {
  OpenFile* file = find(handle);
  if (file == nullptr) return CountResult{DosFault::Refused, 0};
  // The offset goes with the call: two threads reading the one handle each
  // get their own bytes.
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(offset) & 0xFFFFFFFFu);
  at.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
  DWORD got = 0;
  if (::ReadFile(file->handle, data, transferSize(size), &got, &at) == 0) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_HANDLE_EOF) return CountResult{DosFault::None, 0};
    return CountResult{dosFaultOf(error, HostCall::Read), 0};
  }
  return CountResult{DosFault::None, got};
}

CountResult WindowsFileSystem::write(FileHandle handle, const char* data, std::size_t size) {
  OpenFile* file = find(handle);
  if (file == nullptr) return CountResult{DosFault::Refused, 0};
  std::size_t done = 0;
  while (done < size) {
    DWORD put = 0;
    if (::WriteFile(file->handle, data + done, transferSize(size - done), &put, nullptr) == 0) {
      const DWORD error = ::GetLastError();
      // A full medium comes back as None: the short count says it.
      return CountResult{dosFaultOf(error, HostCall::Write), done + put};
    }
    if (put == 0) break;  // the medium takes nothing more
    done += put;
  }
  return CountResult{DosFault::None, done};
}

AppendResult WindowsFileSystem::append(FileHandle handle, const char* data, std::size_t size) {
  OpenFile* file = find(handle);
  if (file == nullptr) return AppendResult{DosFault::Refused, 0, std::nullopt};
  // A device or a pipe has no positions: nothing there can be taken out.
  if (file->type != FILE_TYPE_DISK) {
    const CountResult wrote = write(handle, data, size);
    return AppendResult{wrote.fault, wrote.count, std::nullopt};
  }
  // A handle with FILE_APPEND_DATA and without FILE_WRITE_DATA: Windows
  // writes each call at the end of the file as it is then, as one. Reopened
  // from the handle, it is the very same file whatever the name leads to now.
  // (Wine, measured: a look at the length and a positioned write, either way.)
  if (file->appender == INVALID_HANDLE_VALUE) {
    file->appender = ::ReOpenFile(file->handle, FILE_APPEND_DATA | SYNCHRONIZE, kShareLikeDos, 0);
  }
  HANDLE target = file->appender;
  // Both offsets all ones, where no append-only handle could be had: the
  // host writes at the end of the file as it is now.
  OVERLAPPED atTheEnd{};
  atTheEnd.Offset = 0xFFFFFFFF;
  atTheEnd.OffsetHigh = 0xFFFFFFFF;
  OVERLAPPED* where = nullptr;
  if (target == INVALID_HANDLE_VALUE) {
    target = file->handle;
    where = &atTheEnd;
  }
  DWORD put = 0;
  DosFault fault = DosFault::None;
  if (::WriteFile(target, data, transferSize(size), &put, where) == 0) {
    const DWORD error = ::GetLastError();
    fault = dosFaultOf(error, HostCall::Write);
    // Bytes that went in with a refusal went to no known place: a refused
    // write of a synchronous handle does not move its position.
    if (fault != DosFault::None || put == 0) return AppendResult{fault, put, std::nullopt};
  }
  if (put == 0) return AppendResult{fault, 0, std::nullopt};
  // The position behind the bytes tells where they went; where it cannot
  // be had, a fault, never a guessed offset.
  LARGE_INTEGER end{};
  if (::SetFilePointerEx(target, LARGE_INTEGER{}, &end, FILE_CURRENT) == 0) {
    const DWORD error = ::GetLastError();
    const DosFault unknown = dosFaultOf(error, HostCall::Write);
    return AppendResult{unknown == DosFault::None ? DosFault::Refused : unknown, put, std::nullopt};
  }
  // The handle's own position goes behind the bytes too.
  if (target != file->handle) ::SetFilePointerEx(file->handle, end, nullptr, FILE_BEGIN);
  return AppendResult{fault, put, static_cast<std::int64_t>(end.QuadPart) - put};
}

DosFault WindowsFileSystem::reserve(FileHandle handle, std::size_t bytes) {
  OpenFile* file = find(handle);
  if (file == nullptr) return DosFault::Refused;
  if (file->type != FILE_TYPE_DISK || bytes == 0) return DosFault::None;
  // The room this user may still take on the file's volume, a quota
  // counted. Where the host cannot say, the append will.
  const std::optional<std::wstring> path = finalPathOf(file->handle);
  if (!path) return DosFault::None;
  std::wstring volume(path->size() + 2, L'\0');
  if (::GetVolumePathNameW(path->c_str(), volume.data(), static_cast<DWORD>(volume.size())) == 0) {
    return DosFault::None;
  }
  ULARGE_INTEGER available{};
  if (::GetDiskFreeSpaceExW(volume.c_str(), &available, nullptr, nullptr) == 0) return DosFault::None;
  return available.QuadPart < bytes ? DosFault::DiskFull : DosFault::None;
}

ChangeResult WindowsFileSystem::changeByte(FileHandle handle, std::int64_t offset, char from, char to) {
  OpenFile* file = find(handle);
  if (file == nullptr) return ChangeResult{DosFault::Refused, false, false};
  if (file->type != FILE_TYPE_DISK) return ChangeResult{DosFault::None, false, false};
  // A read or write at an offset moves a synchronous handle's position:
  // it is put back afterwards.
  LARGE_INTEGER position{};
  if (::SetFilePointerEx(file->handle, LARGE_INTEGER{}, &position, FILE_CURRENT) == 0) {
    const DWORD error = ::GetLastError();
    return ChangeResult{dosFaultOf(error, HostCall::Read), false, false};
  }
  auto at = [offset] {
    OVERLAPPED there{};
    there.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(offset) & 0xFFFFFFFF);
    there.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
    return there;
  };
  ChangeResult result;
  char byte = 0;
  DWORD got = 0;
  OVERLAPPED readAt = at();
  if (::ReadFile(file->handle, &byte, 1, &got, &readAt) == 0) {
    const DWORD error = ::GetLastError();
    if (error != ERROR_HANDLE_EOF) result.fault = dosFaultOf(error, HostCall::Read);
  } else if (got == 1 && byte == from) {
    result.found = true;
    DWORD put = 0;
    OVERLAPPED writeAt = at();
    if (::WriteFile(file->handle, &to, 1, &put, &writeAt) == 0) {
      const DWORD error = ::GetLastError();
      // A full medium comes back as None: found, not changed.
      result.fault = dosFaultOf(error, HostCall::Write);
    }
    result.changed = put == 1;
  }
  ::SetFilePointerEx(file->handle, position, nullptr, FILE_BEGIN);
  return result;
}

DosFault WindowsFileSystem::seek(FileHandle handle, std::int64_t offset) {
  OpenFile* file = find(handle);
  if (file == nullptr) return DosFault::Refused;
  // A pipe or a device has no position; DOS moves nothing there either.
  if (file->type != FILE_TYPE_DISK) return DosFault::None;
  LARGE_INTEGER to{};
  to.QuadPart = offset;
  if (::SetFilePointerEx(file->handle, to, nullptr, FILE_BEGIN) != 0) return DosFault::None;
  const DWORD error = ::GetLastError();
  return dosFaultOf(error, HostCall::Read);
}

LengthResult WindowsFileSystem::length(FileHandle handle) {
  OpenFile* file = find(handle);
  if (file == nullptr) return LengthResult{DosFault::Refused, 0};
  if (file->type != FILE_TYPE_DISK) return LengthResult{DosFault::None, 0};
  LARGE_INTEGER size{};
  if (::GetFileSizeEx(file->handle, &size) == 0) {
    const DWORD error = ::GetLastError();
    return LengthResult{dosFaultOf(error, HostCall::Read), 0};
  }
  return LengthResult{DosFault::None, static_cast<std::int64_t>(size.QuadPart)};
}

DosFault WindowsFileSystem::truncate(FileHandle handle) {
  OpenFile* file = find(handle);
  if (file == nullptr) return DosFault::Refused;
  // A device has nothing to cut: DOS's write of no bytes does nothing there.
  if (file->type != FILE_TYPE_DISK) return DosFault::None;
  if (::SetEndOfFile(file->handle) != 0) return DosFault::None;
  const DWORD error = ::GetLastError();
  return dosFaultOf(error, HostCall::Truncate);
}

DosFault WindowsFileSystem::close(FileHandle handle) {
  std::unique_ptr<OpenFile> file;
  {
    const std::lock_guard<std::mutex> lock(filesGuard_);
    const auto found = files_.find(handle);
    if (found == files_.end()) return DosFault::Refused;
    file = std::move(found->second);
    files_.erase(found);
  }
  if (file->raw) ::SetConsoleMode(file->handle, file->savedMode);
  if (file->appender != INVALID_HANDLE_VALUE) ::CloseHandle(file->appender);
  if (::CloseHandle(file->handle) != 0) return DosFault::None;
  const DWORD error = ::GetLastError();
  return dosFaultOf(error, HostCall::Close);
}

std::string WindowsFileSystem::displayName(const FileName& name) {
  const HostNames names = hostNamesOf(name);
  if (names.fault != DosFault::None) return name.spelling;
  // A file that exists as the host spells it; else the name as written.
  for (const std::wstring& path : names.tries) {
    const HANDLE named = openToAsk(path);
    if (named == INVALID_HANDLE_VALUE) continue;
    const std::optional<std::wstring> final = finalPathOf(named);
    ::CloseHandle(named);
    if (final) return bytesOf(*final, '?');
  }
  const std::optional<std::wstring> full = fullPathOf(names.tries.front());
  return full ? bytesOf(*full, '?') : name.spelling;
}

bool WindowsFileSystem::isCharacterDevice(FileHandle handle) {
  const OpenFile* file = find(handle);
  return file != nullptr && file->type == FILE_TYPE_CHAR;
}

void WindowsFileSystem::setRawMode(FileHandle handle) {
  OpenFile* file = find(handle);
  // Only a console has a mode to switch; the first mode saved is the one to give back.
  if (file == nullptr || !file->console || file->raw) return;
  DWORD mode = 0;
  if (::GetConsoleMode(file->handle, &mode) == 0) return;
  if (::SetConsoleMode(file->handle, mode & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT)) == 0) return;
  file->savedMode = mode;
  file->raw = true;
}

// The host writes its buffers back by itself and keeps none that a changed
// disk could make stale, so the reset DOS asks for has no work.
void WindowsFileSystem::resetDisks() {}

}  // namespace zarpel
