#include "platform/posix/posix_processor.h"

#include <gtest/gtest.h>

namespace zarpel {
namespace {

// The report comes from what the C library found at start; the compiler's
// check asks the processor itself. They must agree, or the scan would take
// a path the processor cannot run, or never the fastest.
TEST(PosixProcessorTest, TheReportAgreesWithTheProcessor) {
  const ProcessorFeatures features = posixProcessorFeatures();
#if defined(__x86_64__)
  EXPECT_EQ(features.avx2, __builtin_cpu_supports("avx2") != 0);
#else
  EXPECT_FALSE(features.avx2);
#endif
#if !defined(__arm__)
  EXPECT_FALSE(features.neon);
#endif
}

}  // namespace
}  // namespace zarpel
