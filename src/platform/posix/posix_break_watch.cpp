#include "platform/posix/posix_break_watch.h"

#include <poll.h>
#include <signal.h>

#include <array>
#include <cerrno>
#include <csignal>

namespace zarpel {

namespace {

// The break key, and every signal whose default would end the process
// without a core: each would otherwise cut a message short.
constexpr std::array kSignals = {
    SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGALRM, SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF, SIGXCPU,
#ifdef SIGPWR
    SIGPWR,
#endif
};

// One note for the process: a signal handler has no object to reach.
volatile std::sig_atomic_t breakNoted = 0;
// Stays set after the note is taken: the run is being stopped.
volatile std::sig_atomic_t stopSeen = 0;

extern "C" void noteBreak(int) {
  breakNoted = 1;
  stopSeen = 1;
}

sigset_t watchedSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : kSignals) sigaddset(&set, signal);
  return set;
}

}  // namespace

bool breakPending() { return breakNoted != 0; }

bool waitForInput(int fd) {
  // The signals stay blocked except inside ppoll, which unblocks them as it
  // starts to wait: a signal can no longer slip in after the check.
  const sigset_t watched = watchedSignals();
  sigset_t former;
  ::sigprocmask(SIG_BLOCK, &watched, &former);
  bool ready = false;
  while (!ready && breakNoted == 0) {
    pollfd wanted{fd, POLLIN, 0};
    const int got = ::ppoll(&wanted, 1, nullptr, &former);
    // Anything but a signal goes on to the read, which reports it.
    ready = got > 0 || (got < 0 && errno != EINTR);
  }
  ::sigprocmask(SIG_SETMASK, &former, nullptr);
  return ready;
}

bool waitForOutput(int fd) {
  const sigset_t watched = watchedSignals();
  sigset_t former;
  ::sigprocmask(SIG_BLOCK, &watched, &former);
  bool ready = false;
  for (;;) {
    pollfd wanted{fd, POLLOUT, 0};
    // Once the run is being stopped, a stream that takes nothing now gets
    // nothing more: the '*Break*' itself must not wait on a full pipe.
    const timespec now{0, 0};
    const int got = ::ppoll(&wanted, 1, stopSeen != 0 ? &now : nullptr, &former);
    // Anything but a signal goes on to the write, which reports it.
    if (got > 0 || (got < 0 && errno != EINTR)) {
      ready = true;
      break;
    }
    if (got == 0) break;
  }
  ::sigprocmask(SIG_SETMASK, &former, nullptr);
  return ready;
}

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
  stopSeen = 0;
  auto former = std::make_unique<FormerActions>();
  struct sigaction action {};
  action.sa_handler = noteBreak;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a call that waits ends at the break, and the file
  // services report it.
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
