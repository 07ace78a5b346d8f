#pragma once

namespace zarpel {

// The vector units the processor has beyond those every build for its kind
// may take for granted, so that a hot loop may pick a faster way at run time.
struct ProcessorFeatures {
  bool avx2 = false;  // amd64: 32 bytes compared at once
  bool neon = false;  // 32-bit ARM; every 64-bit ARM processor has it anyway
};

}  // namespace zarpel
