#include "platform/windows/windows_console.h"

#include <windows.h>

#include <string>

#include "platform/windows/windows_break_watch.h"

namespace zarpel {

namespace {

bool isConsole(DWORD which) {
  DWORD mode = 0;
  return ::GetConsoleMode(::GetStdHandle(which), &mode) != 0;
}

void writeAll(DWORD which, std::string_view bytes) {
  const HANDLE handle = ::GetStdHandle(which);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return;  // the BBS closed it
  while (!bytes.empty()) {
    DWORD put = 0;
    const DWORD size = static_cast<DWORD>(bytes.size() > 0x10000 ? 0x10000 : bytes.size());
    if (::WriteFile(handle, bytes.data(), size, &put, nullptr) == 0 || put == 0) return;
    bytes.remove_prefix(put);
  }
}

}  // namespace

WindowsConsole::WindowsConsole()
    : inputIsConsole_(isConsole(STD_INPUT_HANDLE)), outputIsConsole_(isConsole(STD_OUTPUT_HANDLE)) {}

void WindowsConsole::write(std::string_view bytes) { writeAll(STD_OUTPUT_HANDLE, bytes); }

void WindowsConsole::writeError(std::string_view line) {
  // One write, so that the line is not torn among other writers of the log.
  std::string whole(line);
  whole += "\r\n";
  writeAll(STD_ERROR_HANDLE, whole);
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
