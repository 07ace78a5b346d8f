#include "platform/windows/windows_break_watch.h"

#include <windows.h>

#include <atomic>

namespace zarpel {

namespace {

// One note for the process: the handler runs on a thread of the host's and
// has no object to reach.
std::atomic<bool> breakNoted{false};

HANDLE noteEvent() {
  static const HANDLE event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  return event;
}

HANDLE stopEvent() {
  static const HANDLE event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  return event;
}

BOOL WINAPI onControl(DWORD event) {
  if (!noteControlEvent(event)) return FALSE;
  if (endsTheProcess(event)) {
    // The run ends between two steps and main returns, which ends the
    // process and this thread with it; the host's own limit (a few
    // seconds) stands behind that.
    for (;;) ::Sleep(INFINITE);
  }
  return TRUE;
}

}  // namespace

bool noteControlEvent(unsigned long event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      breakNoted = true;
      ::SetEvent(noteEvent());
      ::SetEvent(stopEvent());
      return true;
    default: return false;
  }
}

bool endsTheProcess(unsigned long event) {
  return event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT;
}

bool breakPending() { return breakNoted; }

void* breakSignal() { return noteEvent(); }

void* stopSignal() { return stopEvent(); }

WindowsBreakWatch::~WindowsBreakWatch() { stop(); }

void WindowsBreakWatch::start() {
  if (started_) return;
  // Cleared before the handler goes in, so that a break that comes while it
  // is installed is the run's and is not lost.
  breakNoted = false;
  ::ResetEvent(noteEvent());
  ::ResetEvent(stopEvent());
  // Adding a handler leaves the inherited "ignore Ctrl+C" as it is; only
  // SetConsoleCtrlHandler(nullptr, FALSE) would clear it.
  started_ = ::SetConsoleCtrlHandler(onControl, TRUE) != 0;
}

bool WindowsBreakWatch::takeNote() {
  if (!breakNoted.exchange(false)) return false;
  ::ResetEvent(noteEvent());
  // A break noted between the two calls keeps its event set.
  if (breakNoted) ::SetEvent(noteEvent());
  return true;
}

void WindowsBreakWatch::stop() {
  if (!started_) return;
  ::SetConsoleCtrlHandler(onControl, FALSE);
  started_ = false;
}

}  // namespace zarpel
