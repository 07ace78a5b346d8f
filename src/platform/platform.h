#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/break_watch.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/processor.h"
#include "platform/worker.h"

namespace zarpel {

// How the server speaks of itself on its host: what '--help' prints, which
// tells how that host's BBS runs it, in the host's text lines, and the end
// of such a line.
struct HostTexts {
  std::string_view usage;
  std::string_view lineEnd;
};

// Everything a run takes from its host. Each component is handed only the
// services it needs.
struct Platform {
  FileSystem& files;
  Console& console;
  Clock& clock;
  BreakWatch& breakWatch;
  // The command text, as the host gives the command line after the program's
  // name: on POSIX the arguments joined with one blank between them, on
  // Windows the raw command tail, its leading blanks kept.
  std::string commandText;
  HostTexts texts;
  ProcessorFeatures processor;
  // How a second thread is started, and the length of a route table from
  // which it reads the table beside the scan (tests start it on small ones).
  StartWorker startWorker = startPlainWorker;
  std::int64_t readAheadFrom = kReadAheadFrom;
};

}  // namespace zarpel
