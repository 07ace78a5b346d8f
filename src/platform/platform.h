#pragma once

#include <string>

#include "platform/break_watch.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/processor.h"

namespace zarpel {

// Everything a run takes from its host. Each component is handed only the
// services it needs.
struct Platform {
  FileSystem& files;
  Console& console;
  Clock& clock;
  BreakWatch& breakWatch;
  // The command text: the arguments joined with one blank between them.
  std::string commandText;
  ProcessorFeatures processor;
};

}  // namespace zarpel
