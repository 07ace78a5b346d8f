#pragma once

// How the BBS would read an import file ("mail.in"): which messages it finds
// and what it would make of each. The rules are the BBS's own:
// - the file is read in pieces of at most 79 bytes; a piece ends after a LF or
//   after 79 bytes, so a long line has pieces at bytes 0, 79, 158, ...;
// - each piece loses its CRs, then is cut at its first Ctrl-Z (the Ctrl-Z and
//   the rest of the piece, its LF included, are dropped);
// - only then is it tested: '/EX' in any case at the start of any piece ends
//   the message there, '/AB' throws it away, and what follows up to the next
//   address line is passed over without a word;
// - the address line and the title are one piece each, so a longer one spills
//   into the next line; a text line is its pieces joined up to the LF.
// - between messages, every piece that does not begin with 'S' is passed over.
// - the address line is read as words: the type, the addressee (a callsign:
//   at most 6 bytes, no '.'), then '@ BBS', '< FROM' and '$BID' in any
//   order; the word after '<' becomes the sender, the one after '$' the
//   bulletin id (an id the BBS holds drops the message). BBS is at most 31
//   graphic bytes, no '@', no final '.', each '.'-separated part at most 6
//   bytes. Any other word, or a BBS that breaks these, drops the message
//   without a word.

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zarpel {

inline constexpr std::size_t kImportPieceBytes = 79;
inline constexpr std::size_t kTitleKept = 60;
inline constexpr std::size_t kLongestCall = 6;

enum class Verdict {
  StoredWhole,      // ended by a line reading just '/EX', nothing but empty lines after it
  StoredOtherwise,  // stored whole, but its address line or title reads otherwise than written
  CutEarly,         // stored, but something the writer meant for it is lost
  Discarded,        // not stored at all
};

struct CheckedMessage {
  // Line numbers in the file, from 1. lastLine holds the piece that ended the
  // message ('/EX' or '/AB'), or is the file's last line when none did.
  std::size_t firstLine = 0;
  std::size_t lastLine = 0;
  std::vector<std::string> lines;  // lines firstLine..lastLine as in the file, line ends taken off

  Verdict verdict = Verdict::Discarded;
  std::string discardReason;  // Discarded: why (several reasons joined by "; ")
  std::string cutReason;      // CutEarly: what ended it early
  // What the BBS reads otherwise than written: a sender or bulletin id taken
  // from the address line, an address line or title that spills into the
  // next line (StoredOtherwise, or beside a cut).
  std::string otherwiseReason;

  // StoredWhole and CutEarly: the last line of the file of which the BBS
  // stores something (the title line or the address line when the text is
  // empty). When the piece that ended the message starts inside a line,
  // endByte is where (79, 158, ...): the BBS stores the bytes before it and
  // storedThrough is lastLine; otherwise endByte is 0.
  std::size_t storedThrough = 0;
  std::size_t endByte = 0;
  // CutEarly: the lines whose text is lost, from lostFrom to lostTo. Where
  // lostFrom equals storedThrough, only the rest of that line is lost. The
  // lost lines after lastLine are also in ImportReading::skipped.
  std::size_t lostFrom = 0;
  std::size_t lostTo = 0;

  std::vector<std::string> notes;  // what else the BBS makes of it

  // The address and title as the BBS reads them.
  char type = 0;  // 'P', 'B' or 'T'
  std::string to;
  std::string atBbs;
  std::string from;  // the sender the address line names, if any
  std::string bid;   // the bulletin id it names, if any
  std::string title;
  // The lines after the title as the BBS stores them (CRs and Ctrl-Z cuts
  // applied, pieces joined), up to the end of the message.
  std::vector<std::string> text;
};

struct ImportReading {
  std::vector<CheckedMessage> messages;
  // Lines that the BBS passes over between messages (wholly or in part: the
  // rest of a long line after the piece that ended a message), with their
  // numbers, in file order, each line once.
  std::vector<std::pair<std::size_t, std::string>> skipped;
};

// Reads a whole import file as the BBS would.
ImportReading readImportFile(std::string_view bytes);

// Checks the message whose address line starts `bytes`, as readImportFile
// would: what follows its end up to the next address line decides whether it
// was cut early; nothing after that is looked at.
CheckedMessage checkMessage(std::string_view bytes);

}  // namespace zarpel
