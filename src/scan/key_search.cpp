#include "scan/key_search.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define ZARPEL_SCOUT_AVX2 1
#endif
#if defined(__arm__) && !defined(__ARM_NEON) && defined(__GNUC__) && !defined(__clang__)
#define ZARPEL_SCOUT_NEON 1
#endif

namespace zarpel {

int countOccurrences(std::string_view text, std::string_view key) {
  if (key.empty()) return 0;
  int count = 0;
  for (std::size_t at = text.find(key); at != std::string_view::npos; at = text.find(key, at + 1)) ++count;
  return count;
}

namespace {

// Bytes tested many at a time before single ones need a look.
constexpr std::size_t kStride = 128;

// Whether a byte the skim cannot take or the key stands at `at`.
inline bool isHit(const char* data, std::size_t at, std::size_t end, std::string_view key) {
  if (isUnskimmable(data[at])) return true;
  return data[at] == key.front() && at + key.size() <= end && std::memcmp(data + at, key.data(), key.size()) == 0;
}

// The first hit in [from, to), or `to`.
inline std::size_t firstHit(const char* data, std::size_t from, std::size_t to, std::size_t end, std::string_view key) {
  for (std::size_t at = from; at < to; ++at) {
    if (isHit(data, at, end, key)) return at;
  }
  return to;
}

using Bytes16 = signed char __attribute__((vector_size(16)));

// Candidates are offsets where the key's first, middle and last bytes stand
// as in the key, or a byte the skim cannot take; a block holding one is read
// again byte by byte. The compiler's vector extension compares a whole
// Vector at once with the instructions of the caller's target; nothing here
// passes a vector to a function, so a clone for another unit keeps it inside
// its target.
template <typename Vector>
__attribute__((always_inline)) inline std::size_t scoutVectors(const char* data, std::size_t from, std::size_t end,
                                                               std::string_view key) {
  constexpr std::size_t kWidth = sizeof(Vector);
  const std::size_t last = key.size() - 1;
  const std::size_t middle = last / 2;
  Vector first, centre, final, quote, mark;
  for (std::size_t i = 0; i < kWidth; ++i) {
    first[i] = static_cast<signed char>(key.front());
    centre[i] = static_cast<signed char>(key[middle]);
    final[i] = static_cast<signed char>(key.back());
    quote[i] = '"';
    mark[i] = kEndMark;
  }
  std::size_t at = from;
  for (; at + kStride <= end; at += kStride) {
    Vector found{};
    for (std::size_t i = at; i < at + kStride; i += kWidth) {
      Vector here, second, third;
      std::memcpy(&here, data + i, kWidth);
      std::memcpy(&second, data + i + middle, kWidth);
      std::memcpy(&third, data + i + last, kWidth);
      found |= ((here == first) & (second == centre) & (third == final)) | (here == quote) | (here == Vector{}) |
               (here == mark);
    }
    std::uint64_t words[kWidth / 8];
    std::memcpy(words, &found, sizeof words);
    std::uint64_t any = 0;
    for (std::uint64_t word : words) any |= word;
    if (any != 0) {
      const std::size_t hit = firstHit(data, at, at + kStride, end, key);
      if (hit < at + kStride) return hit;
    }
  }
  return firstHit(data, at, end, end, key);
}

#ifdef ZARPEL_SCOUT_AVX2
// A byte the skim cannot take is the entry its low four bits pick from this
// table ('"', NUL and Ctrl-Z differ there); every other entry differs in its
// low four bits from the bytes that pick it, and a byte from 0x80 up picks 0.
constexpr std::array<char, 32> kUnskimmableTable = [] {
  std::array<char, 32> table{};
  table.fill(static_cast<char>(0x80));
  for (const char c : {'"', '\0', kEndMark}) {
    table[static_cast<unsigned char>(c) % 16] = c;
    table[16 + static_cast<unsigned char>(c) % 16] = c;
  }
  return table;
}();
static_assert('"' % 16 != kEndMark % 16 && '"' % 16 != 0 && kEndMark % 16 != 0);

// What the 32 bytes from a place are compared with.
struct Avx2Filters {
  __m256i first, centre, final, table;
  std::size_t middle, last;
};

// Where among the 32 bytes at `p` the key's first, middle and last bytes
// stand as in the key, or a byte the skim cannot take: all ones there.
__attribute__((target("avx2"), always_inline)) inline __m256i candidatesAvx2(const char* p, const Avx2Filters& f) {
  const __m256i here = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  const __m256i second = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + f.middle));
  const __m256i third = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + f.last));
  const __m256i ends = _mm256_and_si256(_mm256_cmpeq_epi8(here, f.first), _mm256_cmpeq_epi8(third, f.final));
  const __m256i key = _mm256_and_si256(ends, _mm256_cmpeq_epi8(second, f.centre));
  return _mm256_or_si256(key, _mm256_cmpeq_epi8(here, _mm256_shuffle_epi8(f.table, here)));
}

// Three loads and nine operations per 32 bytes; the candidates' offsets
// are read only where a block of kStride holds one.
__attribute__((target("avx2"))) std::size_t scoutAvx2(const char* data, std::size_t from, std::size_t end,
                                                      std::string_view key) {
  constexpr std::size_t kWidth = 32;
  Avx2Filters f;
  f.last = key.size() - 1;
  f.middle = f.last / 2;
  f.first = _mm256_set1_epi8(key.front());
  f.centre = _mm256_set1_epi8(key[f.middle]);
  f.final = _mm256_set1_epi8(key.back());
  f.table = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kUnskimmableTable.data()));
  std::size_t at = from;
  for (; at + kStride <= end; at += kStride) {
    __m256i any = _mm256_setzero_si256();
    for (std::size_t k = 0; k < kStride; k += kWidth) any = _mm256_or_si256(any, candidatesAvx2(data + at + k, f));
    if (_mm256_testz_si256(any, any)) continue;
    // Rare: the block is compared again, to find each candidate in turn.
    for (std::size_t k = 0; k < kStride; k += kWidth) {
      auto bits = static_cast<std::uint32_t>(_mm256_movemask_epi8(candidatesAvx2(data + at + k, f)));
      for (; bits != 0; bits &= bits - 1) {
        const std::size_t candidate = at + k + static_cast<std::size_t>(__builtin_ctz(bits));
        if (isHit(data, candidate, end, key)) return candidate;
      }
    }
  }
  return firstHit(data, at, end, end, key);
}
#endif

#ifdef ZARPEL_SCOUT_NEON
__attribute__((target("fpu=neon"))) std::size_t scoutNeon(const char* data, std::size_t from, std::size_t end,
                                                          std::string_view key) {
  return scoutVectors<Bytes16>(data, from, end, key);
}
#endif

}  // namespace

bool KeyScout::runs(ScoutPath path, [[maybe_unused]] const ProcessorFeatures& processor) {
  switch (path) {
    case ScoutPath::Bytes:
    case ScoutPath::Baseline: return true;
    case ScoutPath::Avx2:
#ifdef ZARPEL_SCOUT_AVX2
      return processor.avx2;
#else
      return false;
#endif
    case ScoutPath::Neon:
#ifdef ZARPEL_SCOUT_NEON
      return processor.neon;
#else
      return false;
#endif
  }
  return false;
}

ScoutPath KeyScout::fastest(const ProcessorFeatures& processor) {
  for (const ScoutPath path : {ScoutPath::Avx2, ScoutPath::Neon}) {
    if (runs(path, processor)) return path;
  }
  return ScoutPath::Baseline;
}

KeyScout::KeyScout(std::string_view key, ScoutPath path) : key_(key), path_(path) {
  usable_ = !key.empty() && key.size() <= kMaxKey &&
            std::none_of(key.begin(), key.end(), [](char c) { return isFieldEnd(c) || isUnskimmable(c); });
}

std::size_t KeyScout::next(const char* data, std::size_t from, std::size_t end) const {
  switch (path_) {
    case ScoutPath::Bytes: return firstHit(data, from, end, end, key_);
#ifdef ZARPEL_SCOUT_AVX2
    case ScoutPath::Avx2: return scoutAvx2(data, from, end, key_);
#endif
#ifdef ZARPEL_SCOUT_NEON
    case ScoutPath::Neon: return scoutNeon(data, from, end, key_);
#endif
    default: return scoutVectors<Bytes16>(data, from, end, key_);
  }
}

}  // namespace zarpel
