#pragma once

// How the BBS would read an import file ("mail.in"): which messages it finds
// and which of them it would import. The rules are the BBS's own: lines read
// in pieces of at most 79 bytes, an address line 'S' + type + blank + TO of
// 1 to 6 characters, the title next, '/EX' at the start of a piece to end.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zarpel {

// The longest line, without its CR LF, that the BBS reads in one piece.
inline constexpr std::size_t kLongestWholeLine = 77;
inline constexpr std::size_t kTitleKept = 60;
inline constexpr std::size_t kLongestCall = 6;

struct CheckedMessage {
  std::size_t firstLine = 0;  // line numbers in the file, from 1
  std::size_t lastLine = 0;
  std::vector<std::string> lines;  // as in the file, line ends taken off

  bool imported = false;
  std::string discardReason;       // empty when imported
  std::vector<std::string> notes;  // what else the BBS makes of it

  // The address and title as the BBS reads them.
  char type = 0;  // 'P', 'B' or 'T'
  std::string to;
  std::string atBbs;
  std::string from;
  std::string title;
};

struct ImportReading {
  std::vector<CheckedMessage> messages;
  // Lines that the BBS passes over between messages, with their numbers.
  std::vector<std::pair<std::size_t, std::string>> skipped;
};

// Reads a whole import file as the BBS would.
ImportReading readImportFile(std::string_view bytes);

// Checks one message on its own: `bytes` starts with its address line.
// Bytes after the message's end are not looked at.
CheckedMessage checkMessage(std::string_view bytes);

}  // namespace zarpel
