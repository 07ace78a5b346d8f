#pragma once

namespace zarpel {

// The end-of-file mark of DOS text (Ctrl-Z): nothing behind it is read, and
// appending writes over it.
inline constexpr char kEndMark = 0x1A;

}  // namespace zarpel
