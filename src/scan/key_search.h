#pragma once

#include <cstddef>
#include <string_view>

#include "platform/processor.h"
#include "scan/end_mark.h"

namespace zarpel {

// What ends a plain field on a line: a comma or a line end.
constexpr bool isFieldEnd(char c) { return c == ',' || c == '\r' || c == '\n'; }

// The bytes that make a field one to read byte by byte, never to skim: a
// double quote (the field may run on past its line), a NUL (it is dropped)
// and the end-of-file mark.
constexpr bool isUnskimmable(char c) { return c == '"' || c == '\0' || c == kEndMark; }

// Occurrences of `key` in `text`, overlapping ones included: every position
// where the key starts counts. An empty key occurs nowhere.
int countOccurrences(std::string_view text, std::string_view key);

// The ways a scout can look through the bytes. Every one finds the same
// offsets; they differ only in speed. Bytes and Baseline are in every build;
// Avx2 and Neon only where noted, and runs() tells whether one runs.
enum class ScoutPath {
  Bytes,     // one byte at a time: what the others are checked against
  Baseline,  // 16 bytes at a time in the build's own instructions (SSE2, arm64's NEON)
  Avx2,      // 32 bytes at a time: amd64 builds by GCC or clang, processors with AVX2
  Neon,      // 16 bytes at a time: 32-bit ARM builds by GCC without NEON in their
             // baseline, processors with NEON
};

// Looks for where a field may hold a key, many bytes at a time: the next
// offset at which either the key or one of the bytes the skim cannot take
// ('"', NUL, Ctrl-Z) stands. It holds a view of the key, which must outlive
// it; the key is scouted only when usable().
class KeyScout {
 public:
  static constexpr std::size_t kMaxKey = 64;

  // Whether this build holds `path` and the processor described can run it.
  static bool runs(ScoutPath path, const ProcessorFeatures& processor);
  // The path to take on the processor described: Avx2 or Neon where runs()
  // says so, else Baseline; never Bytes.
  static ScoutPath fastest(const ProcessorFeatures& processor);

  // `path` must run here.
  KeyScout(std::string_view key, ScoutPath path);
  explicit KeyScout(std::string_view key) : KeyScout(key, ScoutPath::Baseline) {}

  // The key looked for, and the way.
  std::string_view key() const { return key_; }
  ScoutPath path() const { return path_; }

  // Whether the key can be scouted: 1 to kMaxKey bytes, none of them a field
  // end or a byte the skim cannot take. Otherwise fields are read one by one,
  // and next() must not be called.
  bool usable() const { return usable_; }

  // The first offset in [from, end) of `data` where the key stands whole
  // before `end` or a byte the skim cannot take stands, or `end`. It may read
  // up to kMaxKey + 32 bytes past `end`, which must be there.
  std::size_t next(const char* data, std::size_t from, std::size_t end) const;

 private:
  std::string_view key_;
  bool usable_ = false;
  ScoutPath path_;
};

}  // namespace zarpel
