#pragma once

#include <functional>
#include <thread>

namespace zarpel {

// A thread with every signal blocked: a break or a stopping signal goes to
// the run's thread, where it ends a wait (posix_break_watch.h).
std::thread startPosixWorker(std::function<void()> work);

}  // namespace zarpel
