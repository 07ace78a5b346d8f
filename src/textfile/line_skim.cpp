// The quick way through a route table: most of its lines hold no key, and
// only the fields that do need to be taken apart.
#include <algorithm>
#include <cstring>

#include "failure/run_error.h"
#include "textfile/field_reader.h"

namespace zarpel {

namespace {

bool isSeparator(char c) { return c == ',' || c == '\r' || c == '\n'; }

bool isUnscoutable(char c) { return c == '"' || c == '\0' || c == 0x1A; }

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

std::size_t FieldReader::fieldLimit() const {
  const TextStore& store = table_.store();
  const std::size_t free = store.capacity() - store.used();
  const std::size_t fitting = free >= 2 ? (free - 2) / 2 * 2 : 0;
  return std::min(fitting, Text::kMaxLength);
}

bool FieldReader::skimLines(int number, const KeyScout& scout, std::string_view key,
                            const std::function<void(std::string_view, int)>& onMatch) {
  breaks_.poll();
  OpenFile& file = inputFile(number);
  InputState& in = file.input;
  if (file.device || !scout.usable()) return false;
  if (in.position == in.count && !refill(file)) return false;
  char* const data = in.buffer;

  std::size_t end = afterLastLineEnd(data, in.position, in.count);
  if (end == in.position) {
    // An unfinished line goes in front of the next read, when it fits there.
    const std::size_t tail = in.count - in.position;
    if (!in.moreData || tail > InputState::kCarry) return false;
    std::memmove(data + in.readAt - tail, data + in.position, tail);
    in.position = in.readAt - tail;
    if (readMore(file) == 0) {
      // The carried line is the last, unended: it is still to be read field
      // by field, and fetching stops at once when no more data is expected.
      in.count = in.readAt;
      in.moreData = true;
      return false;
    }
    end = afterLastLineEnd(data, in.position, in.count);
    if (end == in.position) return false;
  }

  // A field the text store could not hold must be read the slow way, which
  // raises its code: make sure every line ahead is shorter than that. The
  // lines are checked against half the room, so that the matches stored on
  // the way may take the other half before the check must be made again.
  const std::size_t window = fieldLimit() / 4;
  if (window == 0) return false;
  for (std::size_t from = in.position; from < end; from += window) {
    const std::size_t span = std::min(window, end - from);
    if (std::memchr(data + from, '\n', span) == nullptr) {
      end = afterLastLineEnd(data, in.position, from);
      break;
    }
  }

  const std::size_t begin = in.position;
  std::size_t at = begin;
  while (at < end) {
    const std::size_t found = scout.next(data, at, end);
    if (found >= end) break;
    std::size_t fieldStart = found;
    while (fieldStart > at && !isSeparator(data[fieldStart - 1])) --fieldStart;
    if (isUnscoutable(data[found])) {
      in.position = fieldStart;
      return fieldStart > begin;
    }
    std::size_t fieldEnd = found + key.size();
    while (!isSeparator(data[fieldEnd])) ++fieldEnd;
    if (std::find_if(data + fieldStart, data + fieldEnd, isUnscoutable) != data + fieldEnd) {
      in.position = fieldStart;
      return fieldStart > begin;
    }
    at = fieldEnd + 1;
    in.position = at;
    const std::string_view value = valueOf(std::string_view(data + fieldStart, fieldEnd - fieldStart));
    const int occurrences = countOccurrences(value, key);
    if (occurrences > 0) {
      onMatch(value, occurrences);
      if (fieldLimit() < 2 * window) return true;
    }
  }
  in.position = end;
  return end > begin;
}

}  // namespace zarpel
