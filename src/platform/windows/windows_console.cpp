#include "platform/windows/windows_console.h"

#include <windows.h>

#include <memory>
#include <string>
#include <utility>

#include "platform/windows/windows_break_watch.h"

namespace zarpel {

namespace {

bool isConsole(DWORD which) {
  DWORD mode = 0;
  return ::GetConsoleMode(::GetStdHandle(which), &mode) != 0;
}

// Once the run is being stopped, how long a write may still take.
constexpr DWORD kLastWriteMs = 200;

void writeAll(HANDLE handle, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD put = 0;
    const DWORD size = static_cast<DWORD>(bytes.size() > 0x10000 ? 0x10000 : bytes.size());
    if (::WriteFile(handle, bytes.data(), size, &put, nullptr) == 0 || put == 0) return;
    bytes.remove_prefix(put);
  }
}

bool finished(HANDLE thread, DWORD milliseconds) {
  return ::WaitForSingleObject(thread, milliseconds) == WAIT_OBJECT_0;
}

}  // namespace

// The bytes stay with this side: the thread only writes them, so that one
// ended with the process holds no lock of the heap's.
struct WindowsConsole::Writer {
  HANDLE handle;
  std::string bytes;
  HANDLE thread = nullptr;

  static DWORD WINAPI run(void* writer) {
    const Writer& mine = *static_cast<Writer*>(writer);
    writeAll(mine.handle, mine.bytes);
    return 0;
  }
};

WindowsConsole::WindowsConsole()
    : inputIsConsole_(isConsole(STD_INPUT_HANDLE)), outputIsConsole_(isConsole(STD_OUTPUT_HANDLE)) {}

WindowsConsole::~WindowsConsole() {
  // A writer left behind may still read its bytes: they go with the process.
  outputPending_.release();
  errorPending_.release();
}

void WindowsConsole::put(unsigned long which, std::string_view bytes, std::unique_ptr<Writer>& pending) {
  const HANDLE handle = ::GetStdHandle(which);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return;  // the BBS closed it
  if (pending) {
    // Nothing goes past a write that is still waiting.
    if (!finished(pending->thread, 0)) return;
    ::CloseHandle(pending->thread);
    pending.reset();
  }
  // A blocked WriteFile ends only when the pipe is read or closed: under wine
  // CancelSynchronousIo cannot end one on a Linux pipe, and a pipe's room
  // cannot be read there. So a thread of its own writes, and this one waits
  // for it or for the stop.
  auto writer = std::make_unique<Writer>(Writer{handle, std::string(bytes)});
  writer->thread = ::CreateThread(nullptr, 0, Writer::run, writer.get(), 0, nullptr);
  if (writer->thread == nullptr) {
    writeAll(handle, bytes);  // no thread to be had: the write as the host gives it
    return;
  }
  const HANDLE waits[2] = {writer->thread, static_cast<HANDLE>(stopSignal())};
  const DWORD woke = ::WaitForMultipleObjects(2, waits, FALSE, INFINITE);
  if (woke == WAIT_OBJECT_0 || finished(writer->thread, kLastWriteMs)) {
    ::CloseHandle(writer->thread);
    return;
  }
  pending = std::move(writer);
}

void WindowsConsole::write(std::string_view bytes) { put(STD_OUTPUT_HANDLE, bytes, outputPending_); }

void WindowsConsole::writeError(std::string_view line) {
  // One write, so that the line is not torn among other writers of the log.
  std::string whole(line);
  whole += "\r\n";
  put(STD_ERROR_HANDLE, whole, errorPending_);
}

bool WindowsConsole::inputIsConsole() { return inputIsConsole_; }

bool WindowsConsole::outputIsConsole() { return outputIsConsole_; }

void WindowsConsole::discardKeys() {
  if (inputIsConsole_) ::FlushConsoleInputBuffer(::GetStdHandle(STD_INPUT_HANDLE));
}

void WindowsConsole::pause() { ::Sleep(300); }

void WindowsConsole::waitForKey() {
  const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
  if (!inputIsConsole_) {
    char key = 0;
    DWORD got = 0;
    ::ReadFile(input, &key, 1, &got, nullptr);
    return;
  }
  const HANDLE waits[2] = {input, static_cast<HANDLE>(breakSignal())};
  for (;;) {
    // The console's handle is signalled by any input record: mouse, focus
    // and key releases are read away and the wait goes on.
    const DWORD woke = ::WaitForMultipleObjects(2, waits, FALSE, INFINITE);
    if (woke != WAIT_OBJECT_0) return;  // the break, or a wait that cannot be had
    INPUT_RECORD record{};
    DWORD got = 0;
    if (::ReadConsoleInputW(input, &record, 1, &got) == 0) return;
    if (got == 1 && record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown) return;
  }
}

}  // namespace zarpel
