#include "textfile/key_search.h"

#include <cstdint>
#include <cstring>

namespace zarpel {

int countOccurrences(std::string_view text, std::string_view key) {
  if (key.empty()) return 0;
  int count = 0;
  for (std::size_t at = text.find(key); at != std::string_view::npos; at = text.find(key, at + 1)) ++count;
  return count;
}

namespace {

// Sixteen bytes compared at once; the compiler picks the machine's vector
// instructions, with a portable fallback.
using Bytes = std::uint8_t __attribute__((vector_size(16)));

Bytes load(const char* p) {
  Bytes v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

Bytes splat(char c) {
  Bytes v;
  for (int i = 0; i < 16; ++i) v[i] = static_cast<std::uint8_t>(c);
  return v;
}

bool any(Bytes v) {
  std::uint64_t halves[2];
  std::memcpy(halves, &v, sizeof halves);
  return (halves[0] | halves[1]) != 0;
}

bool isUnscoutable(char c) { return c == '"' || c == '\0' || c == 0x1A; }

}  // namespace

KeyScout::KeyScout(std::string_view key) : key_(key) {
  usable_ = !key.empty() && key.size() <= kMaxKey &&
            key.find_first_of(std::string_view(",\r\n\"\0\x1a", 6)) == std::string_view::npos;
}

std::size_t KeyScout::next(const char* data, std::size_t from, std::size_t end) const {
  const std::size_t last = key_.size() - 1;
  const Bytes first = splat(key_.front());
  const Bytes final = splat(key_.back());
  const Bytes quote = splat('"');
  const Bytes nul = splat('\0');
  const Bytes mark = splat(0x1A);
  auto hit = [&](std::size_t at) {
    if (isUnscoutable(data[at])) return true;
    return at + key_.size() <= end && std::memcmp(data + at, key_.data(), key_.size()) == 0;
  };
  std::size_t at = from;
  while (at + 64 <= end) {
    Bytes found{};
    for (std::size_t i = at; i < at + 64; i += 16) {
      const Bytes here = load(data + i);
      found |= (here == first) & (load(data + i + last) == final);
      found |= (here == quote) | (here == nul) | (here == mark);
    }
    if (any(found)) {
      for (std::size_t i = at; i < at + 64; ++i) {
        if (hit(i)) return i;
      }
    }
    at += 64;
  }
  for (; at < end; ++at) {
    if (hit(at)) return at;
  }
  return end;
}

}  // namespace zarpel
