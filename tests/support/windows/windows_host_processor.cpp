/*
 * Gives tests the processor features that the platform code finds on Windows.
 */
#include "platform/windows/windows_processor.h"
#include "support/host_processor.h"

namespace zarpel::testing {

ProcessorFeatures hostProcessorFeatures() { return windowsProcessorFeatures(); }

}  // namespace zarpel::testing
