#include "platform/posix/posix_worker.h"

#include <signal.h>

namespace zarpel {

std::thread startPosixWorker(std::function<void()> work) {
  // A new thread starts with its maker's mask: blocked around the start, so
  // that no signal comes to it even before its first instruction.
  sigset_t all;
  sigfillset(&all);
  sigset_t former;
  ::pthread_sigmask(SIG_BLOCK, &all, &former);
  std::thread worker;
  try {
    worker = std::thread(std::move(work));
  } catch (...) {
    ::pthread_sigmask(SIG_SETMASK, &former, nullptr);
    throw;
  }
  ::pthread_sigmask(SIG_SETMASK, &former, nullptr);
  return worker;
}

}  // namespace zarpel
