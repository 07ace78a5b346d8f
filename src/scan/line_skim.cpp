#include "scan/line_skim.h"

#include <algorithm>
#include <cstring>

namespace zarpel {

namespace {

// The offset just past the last line feed in [from, to), or `from`.
std::size_t afterLastLineEnd(const char* data, std::size_t from, std::size_t to) {
  while (to > from && data[to - 1] != '\n') --to;
  return to;
}

// A plain field's value: leading blanks and tabs off, trailing blanks off.
std::string_view valueOf(std::string_view raw) {
  raw.remove_prefix(std::min(raw.size(), raw.find_first_not_of(" \t")));
  while (!raw.empty() && raw.back() == ' ') raw.remove_suffix(1);
  return raw;
}

}  // namespace

std::size_t lastLineEnd(const InputBuffer& in) { return afterLastLineEnd(in.data(), in.position(), in.end()); }

bool skimWholeLines(InputBuffer& in, std::size_t end, const KeyScout& scout, const std::function<std::size_t()>& room,
                    const std::function<void(std::string_view, int)>& onMatch) {
  const char* const data = in.data();
  const std::string_view key = scout.key();
  // A field the text store could not hold must be read the slow way, which
  // raises its code: make sure every line ahead is shorter than that. The
  // lines are checked against half the room, so that the matches stored on
  // the way may take the other half before the check must be made again.
  const std::size_t window = room() / 4;
  if (window == 0) return false;
  for (std::size_t from = in.position(); from < end; from += window) {
    const std::size_t span = std::min(window, end - from);
    if (std::memchr(data + from, '\n', span) == nullptr) {
      end = afterLastLineEnd(data, in.position(), from);
      break;
    }
  }

  const std::size_t begin = in.position();
  std::size_t at = begin;
  while (at < end) {
    const std::size_t found = scout.next(data, at, end);
    if (found >= end) break;
    std::size_t fieldStart = found;
    while (fieldStart > at && !isFieldEnd(data[fieldStart - 1])) --fieldStart;
    if (isUnskimmable(data[found])) {
      in.moveTo(fieldStart);
      return fieldStart > begin;
    }
    std::size_t fieldEnd = found + key.size();
    while (!isFieldEnd(data[fieldEnd])) ++fieldEnd;
    if (std::any_of(data + fieldStart, data + fieldEnd, isUnskimmable)) {
      in.moveTo(fieldStart);
      return fieldStart > begin;
    }
    at = fieldEnd + 1;
    in.moveTo(at);
    const std::string_view value = valueOf(std::string_view(data + fieldStart, fieldEnd - fieldStart));
    const int occurrences = countOccurrences(value, key);
    if (occurrences > 0) {
      onMatch(value, occurrences);
      if (room() < 2 * window) return true;
    }
  }
  in.moveTo(end);
  return end > begin;
}

}  // namespace zarpel
