#include "textfile/key_search.h"

#include <algorithm>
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

using Bytes16 = signed char __attribute__((vector_size(16)));
using Bytes32 = signed char __attribute__((vector_size(32)));

// Candidates are offsets where the key's first, middle and last bytes stand
// as in the key, or a byte the skim cannot take; 128 bytes are tested before
// single bytes need a look. The compiler's vector extension compares a whole
// Vector at once with the instructions of the caller's target; nothing here
// passes a vector to a function, so the wide one stays inside its target.
template <typename Vector>
__attribute__((always_inline)) inline std::size_t scout(const char* data, std::size_t from, std::size_t end,
                                                        std::string_view key) {
  constexpr std::size_t kWidth = sizeof(Vector);
  const std::size_t last = key.size() - 1;
  const std::size_t middle = last / 2;
  Vector first, centre, final, quote, nul, mark;
  for (std::size_t i = 0; i < kWidth; ++i) {
    first[i] = static_cast<signed char>(key.front());
    centre[i] = static_cast<signed char>(key[middle]);
    final[i] = static_cast<signed char>(key.back());
    quote[i] = '"';
    nul[i] = 0;
    mark[i] = kEndMark;
  }
  auto hit = [&](std::size_t at) {
    if (isUnskimmable(data[at])) return true;
    return at + key.size() <= end && std::memcmp(data + at, key.data(), key.size()) == 0;
  };
  std::size_t at = from;
  while (at + 128 <= end) {
    Vector found{};
    for (std::size_t i = at; i < at + 128; i += kWidth) {
      Vector here, second, third;
      std::memcpy(&here, data + i, kWidth);
      std::memcpy(&second, data + i + middle, kWidth);
      std::memcpy(&third, data + i + last, kWidth);
      found |= (here == first) & (second == centre) & (third == final);
      found |= (here == quote) | (here == nul) | (here == mark);
    }
    std::uint64_t words[kWidth / 8];
    std::memcpy(words, &found, sizeof words);
    std::uint64_t any = 0;
    for (std::uint64_t word : words) any |= word;
    if (any != 0) {
      for (std::size_t i = at; i < at + 128; ++i) {
        if (hit(i)) return i;
      }
    }
    at += 128;
  }
  for (; at < end; ++at) {
    if (hit(at)) return at;
  }
  return end;
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define ZARPEL_SCOUT_AVX2 1
__attribute__((target("avx2"))) std::size_t scoutWide(const char* data, std::size_t from, std::size_t end,
                                                      std::string_view key) {
  return scout<Bytes32>(data, from, end, key);
}
#endif

}  // namespace

KeyScout::KeyScout(std::string_view key, [[maybe_unused]] bool allowWide) : key_(key) {
  usable_ = !key.empty() && key.size() <= kMaxKey &&
            std::none_of(key.begin(), key.end(), [](char c) { return isFieldEnd(c) || isUnskimmable(c); });
#ifdef ZARPEL_SCOUT_AVX2
  wide_ = allowWide && __builtin_cpu_supports("avx2");
#endif
}

std::size_t KeyScout::next(const char* data, std::size_t from, std::size_t end) const {
#ifdef ZARPEL_SCOUT_AVX2
  if (wide_) return scoutWide(data, from, end, key_);
#endif
  return scout<Bytes16>(data, from, end, key_);
}

}  // namespace zarpel
