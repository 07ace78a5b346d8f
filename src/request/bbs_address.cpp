/*
 * Cuts a usable address out of the first word of a text, accepting parts between points from the
 * left until one is bad. When that leaves nothing, the reply address is tried from the BBS's call,
 * and may still be empty.
 */
#include "request/bbs_address.h"

#include <algorithm>

namespace zarpel {

namespace {

bool isAddressPart(std::string_view part) {
  return !part.empty() && part.size() <= kLongestAddressPart && std::ranges::all_of(part, isAddressByte);
}

}  // namespace

bool isAddressByte(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '#' || c == '-' || c == '_';
}

std::string_view addressOf(std::string_view word) {
  std::size_t kept = 0;
  std::size_t from = 0;
  while (from <= word.size()) {
    // Without a further point, the part runs to the word's end. "AB1.CD." keeps "AB1.CD", because
    // its last part is empty.
    const std::size_t point = std::min(word.size(), word.find('.', from));
    if (point > kLongestAddress || !isAddressPart(word.substr(from, point - from))) break;
    kept = point;
    from = point + 1;
  }
  // The result is a view into `word`, valid only as long as its bytes.
  return word.substr(0, kept);
}

// Text that begins with a blank gives an empty word.
std::string_view firstWord(std::string_view text) { return text.substr(0, text.find(' ')); }

std::string_view replyAddressOf(std::string_view asked, std::string_view bbsCall) {
  const std::string_view address = addressOf(firstWord(asked));
  return address.empty() ? addressOf(firstWord(bbsCall)) : address;
}

std::string_view noticeAddressee(std::string_view bbsCall) {
  const std::string_view call = bbsCall.substr(0, bbsCall.find('.'));
  return isAddressPart(call) ? call : "SYSOP";
}

}  // namespace zarpel
