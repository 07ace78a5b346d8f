#pragma once

namespace zarpel {

// The end-of-file mark of DOS text (Ctrl-Z): nothing behind it is read, and
// appending makes it a line feed.
inline constexpr char kEndMark = 0x1A;

}  // namespace zarpel
