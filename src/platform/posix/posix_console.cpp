#include "platform/posix/posix_console.h"

#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <string>

#include "platform/posix/posix_break_watch.h"

namespace zarpel {

namespace {

constexpr int kInput = 0;
constexpr int kOutput = 1;
constexpr int kError = 2;

void writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    // A full pipe that nobody reads would hold the run for ever; one that
    // has room takes PIPE_BUF bytes without waiting.
    if (!waitForOutput(fd)) return;
    const ssize_t put = ::write(fd, bytes.data(), std::min<std::size_t>(bytes.size(), PIPE_BUF));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return;  // nobody reads any more: the run goes on without
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
}

}  // namespace

PosixConsole::PosixConsole() : inputIsTerminal_(::isatty(kInput) == 1), outputIsTerminal_(::isatty(kOutput) == 1) {}

void PosixConsole::write(std::string_view bytes) { writeAll(kOutput, bytes); }

void PosixConsole::writeError(std::string_view line) {
  // One write, so that the line is not torn among other writers of the log.
  std::string whole(line);
  whole += '\n';
  writeAll(kError, whole);
}

bool PosixConsole::inputIsConsole() { return inputIsTerminal_; }

bool PosixConsole::outputIsConsole() { return outputIsTerminal_; }

void PosixConsole::discardKeys() {
  if (inputIsTerminal_) ::tcflush(kInput, TCIFLUSH);
}

void PosixConsole::pause() {
  // A signal may cut the pause short; it is only a breath before the prompt.
  const timespec brief{0, 300'000'000};
  ::nanosleep(&brief, nullptr);
}

void PosixConsole::waitForKey() {
  termios former{};
  const bool terminal = inputIsTerminal_ && ::tcgetattr(kInput, &former) == 0;
  if (terminal) {
    termios keyMode = former;
    // ISIG stays on: Ctrl-C still breaks, and its signal ends the wait as a key would.
    keyMode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    keyMode.c_cc[VMIN] = 1;
    keyMode.c_cc[VTIME] = 0;
    ::tcsetattr(kInput, TCSANOW, &keyMode);
  }
  char key = 0;
  // Not retried on EINTR: the break handler leaves SA_RESTART off for this.
  [[maybe_unused]] const ssize_t got = ::read(kInput, &key, 1);
  if (terminal) ::tcsetattr(kInput, TCSANOW, &former);
}

}  // namespace zarpel
