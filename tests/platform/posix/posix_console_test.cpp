#include "platform/posix/posix_console.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

namespace zarpel {
namespace {

// Puts `replacement` in the place of a standard descriptor until restore().
class Swap {
 public:
  Swap(int fd, int replacement) : fd_(fd), saved_(::dup(fd)) { ::dup2(replacement, fd); }
  ~Swap() { restore(); }
  void restore() {
    if (saved_ < 0) return;
    ::dup2(saved_, fd_);
    ::close(saved_);
    saved_ = -1;
  }

 private:
  int fd_;
  int saved_;
};

// What can be read from `fd` without waiting.
std::string available(int fd) {
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  std::string bytes;
  char block[256];
  for (ssize_t got; (got = ::read(fd, block, sizeof block)) > 0;) bytes.append(block, static_cast<std::size_t>(got));
  return bytes;
}

TEST(PosixConsoleTest, WritesLeaveNothingBehind) {
  int out[2];
  int err[2];
  ASSERT_EQ(::pipe(out), 0);
  ASSERT_EQ(::pipe(err), 0);
  std::string written;
  std::string errorLine;
  bool inputIsConsole = true;
  bool outputIsConsole = true;
  {
    Swap output(1, out[1]);
    Swap error(2, err[1]);
    Swap input(0, out[0]);
    PosixConsole console;
    console.write(std::string("\r\nPath/File access error\r\n\x07", 27));
    // Read while the console lives: nothing may wait in a buffer of its own.
    written = available(out[0]);
    console.writeError("zarpel: break");
    errorLine = available(err[0]);
    inputIsConsole = console.inputIsConsole();
    outputIsConsole = console.outputIsConsole();
  }
  EXPECT_EQ(written, std::string("\r\nPath/File access error\r\n\x07", 27));
  EXPECT_EQ(errorLine, "zarpel: break\n");
  EXPECT_FALSE(inputIsConsole);
  EXPECT_FALSE(outputIsConsole);
  for (int fd : {out[0], out[1], err[0], err[1]}) ::close(fd);
}

// `patience` is a bound, not a measure: the pty hands bytes on at once.
bool readable(int fd, int patience) {
  pollfd watch{fd, POLLIN, 0};
  return ::poll(&watch, 1, patience) == 1;
}

TEST(PosixConsoleTest, TheKeyWaitTakesOneKeyAndGivesTheTerminalBack) {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0) GTEST_SKIP() << "no pseudo-terminal";
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  const int terminal = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  termios before{};
  ASSERT_EQ(::tcgetattr(terminal, &before), 0);
  before.c_lflag |= ICANON | ECHO;
  ASSERT_EQ(::tcsetattr(terminal, TCSANOW, &before), 0);

  bool keysLeftAfterDiscard = true;
  bool inputIsConsole = false;
  {
    Swap input(0, terminal);
    PosixConsole console;
    inputIsConsole = console.inputIsConsole();
    ASSERT_EQ(::write(master, "typed ahead\n", 12), 12);
    ASSERT_TRUE(readable(terminal, 5000));
    console.discardKeys();
    keysLeftAfterDiscard = readable(terminal, 0);
    // No line end: in the terminal's own line mode the wait would never end.
    ASSERT_EQ(::write(master, "k", 1), 1);
    console.waitForKey();
  }
  termios after{};
  ASSERT_EQ(::tcgetattr(terminal, &after), 0);
  EXPECT_TRUE(inputIsConsole);
  EXPECT_FALSE(keysLeftAfterDiscard);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_cc[VMIN], before.c_cc[VMIN]);
  ::close(terminal);
  ::close(master);
}

}  // namespace
}  // namespace zarpel
