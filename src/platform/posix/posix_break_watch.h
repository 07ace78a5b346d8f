#pragma once

#include <memory>

#include "platform/break_watch.h"

namespace zarpel {

// SIGINT is the break key; SIGTERM, SIGHUP and the other signals that would
// end the process without a core count as it too, so that a stopped server
// ends between two steps. The handlers only take a note. A signal ignored when
// start() runs stays ignored. stop() may be called more than once; the
// destructor stops a watch still running.
class PosixBreakWatch : public BreakWatch {
 public:
  PosixBreakWatch();
  ~PosixBreakWatch() override;
  PosixBreakWatch(const PosixBreakWatch&) = delete;
  PosixBreakWatch& operator=(const PosixBreakWatch&) = delete;

  void start() override;
  bool takeNote() override;
  void stop() override;

 private:
  struct FormerActions;  // the host's signal actions, kept out of this header

  std::unique_ptr<FormerActions> former_;  // set while started
};

// Whether a break is noted and not yet taken; the note stays.
bool breakPending();

// Waits until `fd` has input, its writer has gone, or a break is noted; a
// break noted before the wait ends it at once, so none is missed between the
// check and the wait. False when a break ended it.
bool waitForInput(int fd);

// Waits until `fd` takes bytes or has failed. A break or stopping signal
// noted since the watch started ends it: from then on only a stream that
// takes bytes at once gets them. False when nothing may be written.
bool waitForOutput(int fd);

}  // namespace zarpel
