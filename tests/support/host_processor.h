#pragma once

#include "platform/processor.h"

#ifdef _WIN32
#include "platform/windows/windows_processor.h"
#else
#include "platform/posix/posix_processor.h"
#endif

namespace zarpel::testing {

// What the processor running the tests offers, as its host reports it.
inline ProcessorFeatures hostProcessorFeatures() {
#ifdef _WIN32
  return windowsProcessorFeatures();
#else
  return posixProcessorFeatures();
#endif
}

}  // namespace zarpel::testing
