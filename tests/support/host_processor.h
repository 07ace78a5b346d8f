#pragma once

#include "platform/processor.h"

namespace zarpel::testing {

// What the processor running the tests offers, as its host reports it.
// Defined in the host's folder (support/posix/, support/windows/).
ProcessorFeatures hostProcessorFeatures();

}  // namespace zarpel::testing
