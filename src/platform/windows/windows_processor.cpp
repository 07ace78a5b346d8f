/*
 * Sets avx2 from a run-time check; builds that the #if excludes return the default features.
 */
#include "platform/windows/windows_processor.h"

namespace zarpel {

ProcessorFeatures windowsProcessorFeatures() {
  ProcessorFeatures features;
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  features.avx2 = __builtin_cpu_supports("avx2");
#endif
  return features;
}

}  // namespace zarpel
