#include "platform/posix/posix_break_watch.h"

#include <signal.h>

#include <array>
#include <csignal>

namespace zarpel {

namespace {

constexpr std::array<int, 3> kSignals = {SIGINT, SIGTERM, SIGHUP};

// One note for the process: a signal handler has no object to reach.
volatile std::sig_atomic_t breakNoted = 0;

extern "C" void noteBreak(int) { breakNoted = 1; }

}  // namespace

struct PosixBreakWatch::FormerActions {
  std::array<struct sigaction, kSignals.size()> actions{};
  std::array<bool, kSignals.size()> replaced{};
};

PosixBreakWatch::PosixBreakWatch() = default;

PosixBreakWatch::~PosixBreakWatch() { stop(); }

void PosixBreakWatch::start() {
  if (former_) return;
  // Cleared before the handlers go in, so a signal that comes while they
  // are installed is the run's and is not lost.
  breakNoted = 0;
  auto former = std::make_unique<FormerActions>();
  struct sigaction action {};
  action.sa_handler = noteBreak;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a blocking wait for a key ends at the break. The file
  // services retry their own interrupted reads and writes.
  action.sa_flags = 0;
  for (std::size_t i = 0; i < kSignals.size(); ++i) {
    struct sigaction& saved = former->actions[i];
    if (::sigaction(kSignals[i], nullptr, &saved) != 0) continue;
    // The BBS starts its servers with SIGINT ignored; it stays so.
    if (saved.sa_handler == SIG_IGN) continue;
    former->replaced[i] = ::sigaction(kSignals[i], &action, nullptr) == 0;
  }
  former_ = std::move(former);
}

bool PosixBreakWatch::takeNote() {
  if (breakNoted == 0) return false;
  breakNoted = 0;
  return true;
}

void PosixBreakWatch::stop() {
  if (!former_) return;
  for (std::size_t i = 0; i < kSignals.size(); ++i) {
    if (former_->replaced[i]) ::sigaction(kSignals[i], &former_->actions[i], nullptr);
  }
  former_.reset();
}

}  // namespace zarpel
