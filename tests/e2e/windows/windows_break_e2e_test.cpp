// Ctrl+C reaches zarpel.exe through the console it shares with the test;
// wine sends console events only where there is a console, so these run
// under a pseudo-terminal (the ctest entry windows_console_break), where a
// missing console fails them, and are skipped elsewhere.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "support/example_replies.h"
#include "support/windows/windows_e2e_run.h"
#include "support/windows/windows_pipe.h"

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

// Standard output a full pipe that nobody reads: the break still ends the
// run within a second, whether it comes while the bell waits for room (no
// route table) or while the run waits on the console, where '*Break*' then
// finds no room.
TEST_F(WindowsConsoleBreak, AFullStandardOutputPipeDoesNotHoldTheBreak) {
  for (const bool bell : {true, false}) {
    SCOPED_TRACE(bell ? "waiting to ring the bell" : "waiting on the console");
    DiskBbs bbs;
    bbs.copyExamples();
    if (bell) bbs.remove("system\\hroute.sys");
    WindowsPipe out;
    out.fill();
    RunningExe run(bell ? " " + bbs.path("request.in") : " " + bbs.path("CON"), bbs.root(), out.writeEnd());
    EXPECT_FALSE(run.endsWithin(500));
    const DWORD sent = ::GetTickCount();
    ASSERT_NE(::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0), 0);
    ASSERT_TRUE(run.endsWithin(5000));
    EXPECT_LT(::GetTickCount() - sent, 1000u);
    const ExeResult result = run.result();
    EXPECT_EQ(result.status, 1u);
    EXPECT_EQ(result.err, "zarpel: break\r\n");
    // The notice that follows the bell goes in whole or not at all.
    const std::optional<std::string> mailIn = bbs.read("mail.in");
    if (!bell) {
      EXPECT_FALSE(mailIn.has_value());
    }
    if (mailIn) {
      EXPECT_EQ(mailIn->substr(mailIn->rfind('/')), "/EX\r\n");
    }
  }
}

}  // namespace
}  // namespace zarpel::testing
