#pragma once

#include <memory>

#include "platform/break_watch.h"

namespace zarpel {

// SIGINT is the break key; SIGTERM and SIGHUP count as it too, so that a
// stopped server ends between two steps. The handlers only take a note. A
// signal ignored when start() runs stays ignored. stop() may be called more
// than once; the destructor stops a watch still running.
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

}  // namespace zarpel
