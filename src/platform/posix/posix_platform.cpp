#include "platform/posix/posix_platform.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "platform/posix/posix_host_texts.h"
#include "platform/posix/posix_processor.h"
#include "platform/posix/posix_worker.h"

namespace zarpel {

bool fillStandardStreams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    // The lowest free descriptor: this one. Without it "mail.in" could
    // become standard output, and '*Break*' would go into the file.
    const int null = ::open("/dev/null", O_RDWR);
    if (null == fd) continue;
    if (null >= 0) ::close(null);
    return false;
  }
  return true;
}

std::string commandTextOf(int argc, char** argv) {
  std::string text;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) text += ' ';
    text += argv[i];
  }
  return text;
}

PosixHost::PosixHost(int argc, char** argv)
    : formerPipeHandler_(std::signal(SIGPIPE, SIG_IGN)),
      // Past the file-size limit a write fails as on a full disk instead of
      // ending the process in the middle of a message.
      formerSizeHandler_(std::signal(SIGXFSZ, SIG_IGN)),
      platform_{files_,
                console_,
                clock_,
                breakWatch_,
                commandTextOf(argc, argv),
                posixHostTexts(),
                posixProcessorFeatures(),
                startPosixWorker} {}

PosixHost::~PosixHost() {
  // SIG_ERR: the disposition could not be read, so it was never changed.
  if (formerSizeHandler_ != SIG_ERR) std::signal(SIGXFSZ, formerSizeHandler_);
  if (formerPipeHandler_ != SIG_ERR) std::signal(SIGPIPE, formerPipeHandler_);
}

int serveOnHost(int argc, char** argv, Serve serve) {
  // Before anything opens a file. A standard stream that stays closed could
  // become "mail.in", and no stream is left to say so: the run ends, silent.
  if (!fillStandardStreams()) return 1;
  PosixHost host(argc, argv);
  return serve(host.platform());
}

}  // namespace zarpel
