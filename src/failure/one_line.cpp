/*
 * Copies text byte by byte, writing control bytes as four-character escapes.
 */
#include "failure/one_line.h"

namespace zarpel {

std::string oneLine(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (const char c : text) {
    // Unsigned, so bytes from 0x80 up do not compare as negative and get escaped too.
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte != 0x7F) {
      out += c;
      continue;
    }
    out += "\\x";
    out += kHex[byte >> 4];
    out += kHex[byte & 0xF];
  }
  return out;
}

}  // namespace zarpel
