#include "platform/windows/windows_break_watch.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace zarpel {
namespace {

bool signalled() { return ::WaitForSingleObject(static_cast<HANDLE>(breakSignal()), 0) == WAIT_OBJECT_0; }
bool stopping() { return ::WaitForSingleObject(static_cast<HANDLE>(stopSignal()), 0) == WAIT_OBJECT_0; }

TEST(WindowsBreakWatch, NotesTheBreakKeyAndTheStoppingEvents) {
  struct Row {
    DWORD event;
    bool noted;
    bool endsTheProcess;  // so the handler holds it until the run has ended
  };
  const Row rows[] = {
      {CTRL_C_EVENT, true, false},     {CTRL_BREAK_EVENT, true, false},   {CTRL_CLOSE_EVENT, true, true},
      {CTRL_LOGOFF_EVENT, true, true}, {CTRL_SHUTDOWN_EVENT, true, true}, {7, false, false},
  };
  WindowsBreakWatch watch;
  watch.start();
  for (const Row& row : rows) {
    SCOPED_TRACE("event " + std::to_string(row.event));
    EXPECT_FALSE(breakPending());
    EXPECT_EQ(noteControlEvent(row.event), row.noted);
    EXPECT_EQ(endsTheProcess(row.event), row.endsTheProcess);
    EXPECT_EQ(breakPending(), row.noted);
    EXPECT_EQ(signalled(), row.noted);
    EXPECT_EQ(watch.takeNote(), row.noted);
    EXPECT_FALSE(watch.takeNote());
    EXPECT_FALSE(signalled());
    // Taking the note leaves the run being stopped, from the first one on.
    EXPECT_TRUE(stopping());
  }
  watch.stop();
  watch.stop();
}

// A break left over from before belongs to no run.
TEST(WindowsBreakWatch, StartClearsAnEarlierNote) {
  noteControlEvent(CTRL_C_EVENT);
  WindowsBreakWatch watch;
  watch.start();
  EXPECT_FALSE(watch.takeNote());
  EXPECT_FALSE(signalled());
  EXPECT_FALSE(stopping());
}

// Through the host itself, where the process has a console to send the
// event to: under wine only with a terminal (the ctest entry
// windows_console_break).
TEST(WindowsBreakWatch, TheHostsCtrlCIsNoted) {
  DWORD mode = 0;
  const bool console = ::GetConsoleMode(::GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
  if (!console && std::getenv("ZARPEL_REQUIRE_CONSOLE") != nullptr) FAIL() << "no console";
  if (!console) GTEST_SKIP() << "no console";
  WindowsBreakWatch watch;
  watch.start();
  ASSERT_NE(::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0), 0);
  EXPECT_EQ(::WaitForSingleObject(static_cast<HANDLE>(breakSignal()), 5000), WAIT_OBJECT_0);
  EXPECT_TRUE(watch.takeNote());
}

}  // namespace
}  // namespace zarpel
