#include "platform/posix/posix_processor.h"

#if defined(__x86_64__) && __has_include(<sys/platform/x86.h>)
// glibc's header spells its return type as C does, which strict C++ (clang
// with -std=c++20) does not take.
#ifndef _Bool
#define _Bool bool
#define ZARPEL_BOOL_FOR_GLIBC 1
#endif
#include <sys/platform/x86.h>
#ifdef ZARPEL_BOOL_FOR_GLIBC
#undef _Bool
#undef ZARPEL_BOOL_FOR_GLIBC
#endif
#endif
#if defined(__arm__)
#include <sys/auxv.h>
#endif

namespace zarpel {

ProcessorFeatures posixProcessorFeatures() {
  ProcessorFeatures features;
#if defined(__x86_64__) && __has_include(<sys/platform/x86.h>)
  // The C library asked the processor already when it started. The
  // compiler's own check asks again with a dozen CPUID instructions, each a
  // trap to the hypervisor on a virtual machine: 65 us of every run there.
  features.avx2 = CPU_FEATURE_ACTIVE(AVX2);
#elif defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  features.avx2 = __builtin_cpu_supports("avx2");
#elif defined(__arm__)
  // Debian's armhf baseline is ARMv7 without NEON; most boards have it.
  features.neon = (getauxval(AT_HWCAP) & HWCAP_ARM_NEON) != 0;
#endif
  return features;
}

}  // namespace zarpel
