#pragma once

#include "platform/processor.h"

namespace zarpel {

// What this processor offers, as the host reports it.
ProcessorFeatures posixProcessorFeatures();

}  // namespace zarpel
