#pragma once

#include "platform/processor.h"

namespace zarpel {

// What this processor offers.
ProcessorFeatures windowsProcessorFeatures();

}  // namespace zarpel
