#include "platform/posix/posix_worker.h"

#include <gtest/gtest.h>
#include <signal.h>

namespace zarpel {
namespace {

// The break watch's signals must reach the run's own thread, whose waits
// they end; a worker that took one would leave such a wait running.
TEST(PosixWorker, TakesNoSignalAndLeavesTheStartersMaskAsItWas) {
  sigset_t before;
  ::pthread_sigmask(SIG_SETMASK, nullptr, &before);
  sigset_t inWorker;
  sigemptyset(&inWorker);
  std::thread worker = startPosixWorker([&] { ::pthread_sigmask(SIG_SETMASK, nullptr, &inWorker); });
  worker.join();
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGALRM, SIGUSR1, SIGPIPE}) {
    SCOPED_TRACE(signal);
    EXPECT_EQ(sigismember(&inWorker, signal), 1);
  }
  sigset_t after;
  ::pthread_sigmask(SIG_SETMASK, nullptr, &after);
  for (int signal = 1; signal < 32; ++signal) EXPECT_EQ(sigismember(&after, signal), sigismember(&before, signal));
}

}  // namespace
}  // namespace zarpel
