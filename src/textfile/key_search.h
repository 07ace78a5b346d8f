#pragma once

#include <cstddef>
#include <string_view>

#include "platform/processor.h"
#include "textfile/end_mark.h"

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
// offsets; they differ only in speed.
enum class ScoutPath {
  Bytes,     // one byte at a time: what the others are checked against
  Baseline,  // 16 bytes at a time in the build's own instructions (SSE2, arm64's NEON)
  Avx2,      // 32 bytes at a time, on amd64 processors that have AVX2
  Neon,      // 16 bytes at a time, on 32-bit ARM processors that have NEON
};

// Looks for where a field may hold a key, many bytes at a time. Finds the
// next offset at which either one of the bytes that the skim cannot handle
// stands ('"', NUL, Ctrl-Z) or the key stands. The key must be short
// (kMaxKey) and free of such bytes.
class KeyScout {
 public:
  static constexpr std::size_t kMaxKey = 64;

  // Whether this build holds `path` and the processor described can run it.
  static bool runs(ScoutPath path, const ProcessorFeatures& processor);
  // The fastest path that runs on the processor described.
  static ScoutPath fastest(const ProcessorFeatures& processor);

  // `path` must run here.
  KeyScout(std::string_view key, ScoutPath path);
  explicit KeyScout(std::string_view key) : KeyScout(key, ScoutPath::Baseline) {}

  // Whether the key can be scouted at all; otherwise fields are read one by one.
  bool usable() const { return usable_; }

  // The first candidate offset in [from, end) of `data`, or `end`. It reads
  // up to kMaxKey + 32 bytes past `end`.
  std::size_t next(const char* data, std::size_t from, std::size_t end) const;

 private:
  std::string_view key_;
  bool usable_ = false;
  ScoutPath path_;
};

}  // namespace zarpel
