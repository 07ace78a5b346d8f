// Ctrl+C reaches zarpel.exe through the console it shares with the test;
// wine sends console events only where there is a console, so these run
// under a pseudo-terminal (the ctest entry windows_console_break), where a
// missing console fails them, and are skipped elsewhere.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/example_replies.h"
#include "support/windows/windows_e2e_run.h"

namespace zarpel::testing {
namespace {

// Ctrl+C goes to every process on the console, this one too.
BOOL WINAPI survive(DWORD) { return TRUE; }

class WindowsConsoleBreak : public ::testing::Test {
 protected:
  void SetUp() override {
    DWORD mode = 0;
    const HANDLE input = ::CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                       nullptr, OPEN_EXISTING, 0, nullptr);
    const bool console = input != INVALID_HANDLE_VALUE && ::GetConsoleMode(input, &mode) != 0;
    if (input != INVALID_HANDLE_VALUE) ::CloseHandle(input);
    if (!console && std::getenv("ZARPEL_REQUIRE_CONSOLE") != nullptr) FAIL() << "no console";
    if (!console) GTEST_SKIP() << "no console";
    ::SetConsoleCtrlHandler(survive, TRUE);
    bbs_.copyExamples();
  }

  void TearDown() override {
    ::SetConsoleCtrlHandler(nullptr, FALSE);
    ::SetConsoleCtrlHandler(survive, FALSE);
  }

  // A request that the console is to type: the read waits for it.
  std::string fromTheConsole() const { return " " + bbs_.path("CON"); }

  DiskBbs bbs_;
};

// The wait for the request ends at the break; "mail.in" is not touched.
TEST_F(WindowsConsoleBreak, CtrlCEndsAReadThatWaits) {
  RunningExe run(fromTheConsole(), bbs_.root());
  EXPECT_FALSE(run.endsWithin(500));
  ASSERT_NE(::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0), 0);
  ASSERT_TRUE(run.endsWithin(5000));
  const ExeResult result = run.result();
  EXPECT_EQ(result.status, 1u);
  EXPECT_EQ(result.err, "zarpel: break\r\n");
  EXPECT_FALSE(bbs_.read("mail.in").has_value());
}

// The BBS may start its servers with Ctrl+C ignored; it stays so.
TEST_F(WindowsConsoleBreak, AnInheritedIgnoredCtrlCStaysIgnored) {
  ::SetConsoleCtrlHandler(nullptr, TRUE);
  RunningExe run(fromTheConsole(), bbs_.root());
  ::SetConsoleCtrlHandler(nullptr, FALSE);
  EXPECT_FALSE(run.endsWithin(500));
  ASSERT_NE(::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0), 0);
  EXPECT_FALSE(run.endsWithin(1000));
}

}  // namespace
}  // namespace zarpel::testing
