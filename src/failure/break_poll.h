#pragma once

#include "platform/break_watch.h"
#include "platform/dos_fault.h"

namespace zarpel {

// Thrown by `BreakPoll::poll` when a break was noted; the trap ends the run
// with it. It is no failure code: a break never reaches the trap's body.
struct BreakNoted {};

// Acts on the break note before each step of the server.
class BreakPoll {
 public:
  explicit BreakPoll(BreakWatch& watch) : watch_(watch) {}

  void poll() {
    if (watch_.takeNote() && active_) throw BreakNoted{};
  }
  // Makes a file call that may wait (`call` returns a result with a `fault`)
  // and, while its wait was cut short, acts on the break and makes it again:
  // a run that is already closing its files goes on with the call.
  template <typename Call>
  auto waiting(Call&& call) {
    auto result = call();
    while (result.fault == DosFault::Interrupted) {
      poll();
      result = call();
    }
    return result;
  }
  // A run that is closing its files on the way out has nothing left to break.
  void stopActing() { active_ = false; }

 private:
  BreakWatch& watch_;
  bool active_ = true;
};

}  // namespace zarpel
