#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

#include "scan/input_buffer.h"
#include "scan/key_search.h"

namespace zarpel {

// The quick way through a route table: most of its lines hold no key, and
// only the fields that hold it need to be taken apart.

// Just past the last line feed among the bytes still to fetch, or the read
// position when they hold none.
std::size_t lastLineEnd(const InputBuffer& in);

// Takes the fields of the whole lines from the read position up to `end`
// (just past a line feed) at once, with a usable scout: calls
// `onMatch(value, occurrences)` for each field whose value holds the scout's
// key, in order, with the value a view valid during the call. `room` tells
// the longest field the run could still take in (its text store's room).
// Stops before a field holding a byte the skim cannot take; at the start of
// a line that may not fit in half that room (the other half is for the
// matches stored on the way); and after a match once the room is under half
// what it was. Returns whether it took any field; the read position is then
// at the start of the next one, as reading them one by one would have left
// it.
bool skimWholeLines(InputBuffer& in, std::size_t end, const KeyScout& scout, const std::function<std::size_t()>& room,
                    const std::function<void(std::string_view, int)>& onMatch);

}  // namespace zarpel
