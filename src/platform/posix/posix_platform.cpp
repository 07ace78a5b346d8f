#include "platform/posix/posix_platform.h"

#include <signal.h>

#include <csignal>

#include "platform/posix/posix_processor.h"
#include "platform/posix/posix_texts.h"

namespace zarpel {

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
      platform_{
          files_, console_, clock_, breakWatch_, commandTextOf(argc, argv), posixTexts(), posixProcessorFeatures()} {
  // As early as can be: a signal from now on is a break, not the end.
  breakWatch_.start();
}

PosixHost::~PosixHost() {
  // SIG_ERR: the disposition could not be read, so it was never changed.
  if (formerSizeHandler_ != SIG_ERR) std::signal(SIGXFSZ, formerSizeHandler_);
  if (formerPipeHandler_ != SIG_ERR) std::signal(SIGPIPE, formerPipeHandler_);
}

}  // namespace zarpel
