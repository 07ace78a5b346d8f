#pragma once

#include "platform/break_watch.h"

namespace zarpel {

// Ctrl+C and Ctrl+Break are the break key. Closing the console window,
// logging off and shutting down count as it too, as SIGTERM does on POSIX,
// and their handler holds the process until the run has ended whole: the
// host ends the process as soon as the handler returns. The handler only
// takes a note. A Ctrl+C that the process inherited as ignored (the BBS may
// start its servers so) stays ignored: the host then calls no handler for
// it. stop() may be called more than once; the destructor stops a watch
// still running.
class WindowsBreakWatch : public BreakWatch {
 public:
  WindowsBreakWatch() = default;
  ~WindowsBreakWatch() override;
  WindowsBreakWatch(const WindowsBreakWatch&) = delete;
  WindowsBreakWatch& operator=(const WindowsBreakWatch&) = delete;

  void start() override;
  bool takeNote() override;
  void stop() override;

 private:
  bool started_ = false;
};

// Whether a break is noted and not yet taken; the note stays.
bool breakPending();

// An event object (a HANDLE) that is set while a break is noted, for the
// waits that a break must end.
void* breakSignal();

// An event object that is set from the first break noted since the watch
// started and stays set when the note is taken: the run is being stopped.
void* stopSignal();

// What the handler does with one console control event (CTRL_C_EVENT ...):
// true when it is the break key or a stopping event, which it notes.
bool noteControlEvent(unsigned long event);

// Whether the host ends the process once the handler for `event` returns.
bool endsTheProcess(unsigned long event);

}  // namespace zarpel
