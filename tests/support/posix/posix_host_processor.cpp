/*
 * Gives tests on a POSIX host the platform layer's own processor features.
 */
#include "platform/posix/posix_processor.h"
#include "support/host_processor.h"

namespace zarpel::testing {

ProcessorFeatures hostProcessorFeatures() { return posixProcessorFeatures(); }

}  // namespace zarpel::testing
