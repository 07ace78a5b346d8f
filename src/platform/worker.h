#pragma once

#include <cstdint>
#include <functional>
#include <thread>

namespace zarpel {

// Starts a thread of the run beside the one that runs it. A host whose
// signals end the run's waits gives one that they never reach, so that they
// go to the run's own thread (posix_worker.cpp); the plain one does for the
// others and for the tests.
using StartWorker = std::thread (*)(std::function<void()> work);

inline std::thread startPlainWorker(std::function<void()> work) { return std::thread(std::move(work)); }

// A route table at least this long is read on two threads
// (scan/read_ahead.h); below it the second thread costs more than it
// saves. Measured in bench/RESULTS.md.
inline constexpr std::int64_t kReadAheadFrom = 16 << 20;

}  // namespace zarpel
