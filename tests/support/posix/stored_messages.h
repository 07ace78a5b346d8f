#pragma once

#include <algorithm>
#include <map>
#include <string>

#include "tools/import_check.h"

namespace zarpel::testing {

// "mail.in" as the BBS reads it (tools/import_check): the messages it
// stores whole, by addressee; any other is counted as lost (cut early or
// discarded). Blank lines after a message's "/EX", which a take-out leaves,
// cost it nothing.
struct Stored {
  std::map<std::string, int> whole;
  int lost = 0;
};

// Whether lines `from` to `to` (from 1) hold nothing but blanks: what a
// take-out leaves, which the BBS passes over.
inline bool blankLines(const std::string& mail, std::size_t from, std::size_t to) {
  std::size_t line = 1;
  for (std::size_t at = 0; at < mail.size() && line <= to; ++line) {
    const std::size_t end = std::min(mail.find('\n', at), mail.size());
    if (line >= from && mail.substr(at, end - at).find_first_not_of(" \r") != std::string::npos) return false;
    at = end + 1;
  }
  return true;
}

inline Stored storedFrom(const std::string& mail) {
  Stored stored;
  for (const CheckedMessage& message : readImportFile(mail).messages) {
    const bool blanksAfter = message.verdict == Verdict::CutEarly && message.lostFrom > message.storedThrough &&
                             blankLines(mail, message.lostFrom, message.lostTo);
    if (message.verdict == Verdict::StoredWhole || blanksAfter) {
      ++stored.whole[message.to];
    } else {
      ++stored.lost;
    }
  }
  return stored;
}

inline int wholeFor(const Stored& stored, const std::string& to) {
  const auto found = stored.whole.find(to);
  return found == stored.whole.end() ? 0 : found->second;
}

}  // namespace zarpel::testing
