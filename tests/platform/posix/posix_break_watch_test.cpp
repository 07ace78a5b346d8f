/*
 * Raises real signals in the test process and checks that a PosixBreakWatch turns them into notes
 * between start and stop, and then gives back the handlers it found. The fixture puts a counting
 * handler in place first, so a signal that the watch misses is counted and does not end the
 * process.
 */
#include "platform/posix/posix_break_watch.h"

#include <signal.h>

#include <array>
#include <vector>

#include <gtest/gtest.h>

namespace zarpel {
namespace {

constexpr std::array<int, 3> kSignals = {SIGINT, SIGTERM, SIGHUP};

// Of this type because a signal handler may write such an object.
volatile sig_atomic_t ownHandlerCalls = 0;
extern "C" void ownHandler(int) { ownHandlerCalls = ownHandlerCalls + 1; }

using Handler = void (*)(int);

// With no new action given, sigaction only reports the present one.
Handler handlerOf(int signal) {
  struct sigaction current {};
  ::sigaction(signal, nullptr, &current);
  return current.sa_handler;
}

void setHandler(int signal, Handler handler) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  ::sigaction(signal, &action, nullptr);
}

// Each test starts from the test's own handler on every watched signal and
// leaves the process's actions as it found them.
class PosixBreakWatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
      ::sigaction(kSignals[i], nullptr, &saved_[i]);
      setHandler(kSignals[i], ownHandler);
    }
    ownHandlerCalls = 0;
  }
  void TearDown() override {
    for (std::size_t i = 0; i < kSignals.size(); ++i) ::sigaction(kSignals[i], &saved_[i], nullptr);
  }

  std::array<struct sigaction, kSignals.size()> saved_{};
};

TEST_F(PosixBreakWatchTest, EachSignalGivesOneNote) {
  PosixBreakWatch watch;
  watch.start();
  for (int signal : kSignals) {
    SCOPED_TRACE(signal);
    EXPECT_FALSE(watch.takeNote());
    ASSERT_EQ(::raise(signal), 0);
    // raise returns after the handler has run, so the note is there at once. Taking it clears it.
    EXPECT_TRUE(watch.takeNote());
    EXPECT_FALSE(watch.takeNote());
  }
  watch.stop();
  EXPECT_EQ(ownHandlerCalls, 0);  // the note took the signals, not the former handler
}

TEST_F(PosixBreakWatchTest, StopGivesBackTheFormerHandlers) {
  {
    PosixBreakWatch watch;
    watch.start();
    for (int signal : kSignals) EXPECT_NE(handlerOf(signal), ownHandler) << signal;
    watch.stop();
    for (int signal : kSignals) EXPECT_EQ(handlerOf(signal), ownHandler) << signal;
    // A second stop must not put back anything it holds no more.
    setHandler(SIGINT, SIG_DFL);
    watch.stop();
    EXPECT_EQ(handlerOf(SIGINT), SIG_DFL);
    // The watch must find this handler when it starts again, so that its destructor, with no stop
    // before it, has it to give back.
    setHandler(SIGINT, ownHandler);
    watch.start();
  }
  for (int signal : kSignals) EXPECT_EQ(handlerOf(signal), ownHandler) << "after the destructor, " << signal;
  ASSERT_EQ(::raise(SIGHUP), 0);
  EXPECT_EQ(ownHandlerCalls, 1);
}

TEST_F(PosixBreakWatchTest, AnIgnoredSignalStaysIgnored) {
  // Set before start, because the watch decides by the action it finds then.
  setHandler(SIGINT, SIG_IGN);
  PosixBreakWatch watch;
  watch.start();
  EXPECT_EQ(handlerOf(SIGINT), SIG_IGN);
  ASSERT_EQ(::raise(SIGINT), 0);
  EXPECT_FALSE(watch.takeNote());
  ASSERT_EQ(::raise(SIGTERM), 0);  // the others are still watched
  EXPECT_TRUE(watch.takeNote());
  watch.stop();
  EXPECT_EQ(handlerOf(SIGINT), SIG_IGN);
  EXPECT_EQ(handlerOf(SIGTERM), ownHandler);
}

}  // namespace
}  // namespace zarpel
