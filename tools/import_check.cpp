/*
 * Foretells what the BBS will make of an import file: which messages it stores whole, stores
 * otherwise than meant, cuts early or discards, and why. The bytes are first split into pieces,
 * one for each read of the BBS, and all later decisions are taken on pieces, since a long line is
 * seen as several. readImportFile then alternates between passing over text outside messages and
 * reading a message to its end. The verdict on a message comes last, because text that follows its
 * end counts as lost. checkMessage does the same for bytes that should hold a single message.
 */
#include "tools/import_check.h"

#include <algorithm>
#include <string>

namespace zarpel {

namespace {

constexpr char kCtrlZ = '\x1a';

// One read of the BBS, and what the BBS makes of it before it looks at it.
struct Piece {
  std::string text;     // CRs removed, cut at its first Ctrl-Z, without its LF
  std::string dropped;  // what the Ctrl-Z cut took, CRs removed
  bool cutByCtrlZ = false;
  // This differs from endsFileLine when a Ctrl-Z took the LF: "ab", Ctrl-Z, "cd\n" gives the text
  // "ab", dropped "cd", endsLine false and endsFileLine true.
  bool endsLine = false;      // a LF is left at its end: the line is complete
  bool endsFileLine = false;  // it ended at a LF of the file (or at the file's end)
  std::size_t line = 0;       // the line of the file it comes from, from 1
  std::size_t offset = 0;     // where in that line it starts
};

// Cuts after each LF and after kImportPieceBytes bytes, whichever comes first.
std::vector<Piece> piecesOf(std::string_view bytes) {
  std::vector<Piece> pieces;
  std::size_t line = 1;
  std::size_t offset = 0;
  while (!bytes.empty()) {
    std::size_t length = bytes.find('\n');
    length = length == std::string_view::npos ? bytes.size() : length + 1;
    // The limit counts CRs and the LF. A line whose content alone fills the limit leaves its LF to
    // a second piece, which has an empty text but does end the line.
    length = std::min(length, kImportPieceBytes);
    const std::string_view raw = bytes.substr(0, length);
    bytes.remove_prefix(length);

    Piece piece;
    piece.line = line;
    piece.offset = offset;
    // The piece is already taken off `bytes`, so an empty rest means that the file ends here, with
    // or without a LF.
    piece.endsFileLine = raw.back() == '\n' || bytes.empty();
    for (char c : raw) {
      if (c != '\r') piece.text += c;
    }
    // Has to come before the test for the LF: a LF behind the Ctrl-Z is dropped with the rest, and
    // the line then stays open.
    if (const std::size_t z = piece.text.find(kCtrlZ); z != std::string::npos) {
      piece.cutByCtrlZ = true;
      piece.dropped = piece.text.substr(z + 1);
      piece.text.resize(z);
    }
    if (!piece.text.empty() && piece.text.back() == '\n') {
      piece.endsLine = true;
      piece.text.pop_back();
    }
    if (!piece.dropped.empty() && piece.dropped.back() == '\n') piece.dropped.pop_back();
    pieces.push_back(std::move(piece));
    // Goes by the raw bytes and not by piece.text, so that line numbers keep to the file even
    // where a Ctrl-Z took the LF. The offset counts CRs too.
    if (raw.back() == '\n') {
      ++line;
      offset = 0;
    } else {
      offset += length;
    }
  }
  return pieces;
}

// Takes off one LF and then one CR. CRs elsewhere in the line stay, unlike in a Piece.
std::string_view withoutLineEnd(std::string_view text) {
  if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
  return text;
}

// Must number lines as piecesOf does, since callers look up lines[piece.line - 1]. A LF at the
// very end starts no further line: "a\nb\n" gives two.
std::vector<std::string> linesOf(std::string_view bytes) {
  std::vector<std::string> lines;
  while (!bytes.empty()) {
    std::size_t length = bytes.find('\n');
    length = length == std::string_view::npos ? bytes.size() : length + 1;
    lines.emplace_back(withoutLineEnd(bytes.substr(0, length)));
    bytes.remove_prefix(length);
  }
  return lines;
}

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Compares the beginning in any letter case, so '/export' counts as '/EX'. `command` itself must
// be in capitals, as only the text is raised.
bool startsWithCommand(std::string_view text, std::string_view command) {
  if (text.size() < command.size()) return false;
  for (std::size_t i = 0; i < command.size(); ++i) {
    if (upper(text[i]) != command[i]) return false;
  }
  return true;
}

// Between messages the BBS takes any piece beginning with 'S' for an address
// line; whether it is a good one is judged when the message is read.
bool looksLikeAddress(const Piece& piece) { return !piece.text.empty() && upper(piece.text.front()) == 'S'; }

std::string_view trimmedRight(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// The words are views into `text` and must not outlive it. No word is empty, which isAddressMark
// relies on when it takes front(). Spaces alone separate; a tab stays part of a word.
std::vector<std::string_view> wordsOf(std::string_view text) {
  std::vector<std::string_view> words;
  while (!text.empty()) {
    const std::size_t start = text.find_first_not_of(' ');
    if (start == std::string_view::npos) break;
    text.remove_prefix(start);
    // find gives npos after the last space, and min turns that into the rest of the text.
    const std::size_t end = std::min(text.size(), text.find(' '));
    words.push_back(text.substr(0, end));
    text.remove_prefix(end);
  }
  return words;
}

// '@', '<' and '$' stand alone before their word or are written onto it.
bool isAddressMark(std::string_view word) { return word.front() == '@' || word.front() == '<' || word.front() == '$'; }

// Applies to the whole address after '@', dots included; each part between dots has the limit
// kLongestCall besides.
constexpr std::size_t kLongestBbs = 31;

std::string quoted(std::string_view text, std::size_t most = 30) {
  if (text.size() <= most) return "'" + std::string(text) + "'";
  return "'" + std::string(text.substr(0, most)) + "...'";
}

// Empty reasons are ignored, so the result of a check can be passed on without a test. Several
// reasons are joined with '; '.
void addReason(std::string& reasons, const std::string& reason) {
  if (reason.empty()) return;
  if (!reasons.empty()) reasons += "; ";
  reasons += reason;
}

// Why the BBS refuses `bbs` after '@', or the empty text.
std::string bbsProblem(std::string_view bbs) {
  const std::string shown = "the address '" + std::string(bbs) + "'";
  for (const char c : bbs) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x21 || byte > 0x7E) return shown + " holds a byte that is not a graphic character";
  }
  if (bbs.size() > kLongestBbs) {
    return shown + " has " + std::to_string(bbs.size()) + " characters, more than " + std::to_string(kLongestBbs);
  }
  if (bbs.find('@') != std::string_view::npos) return shown + " holds an '@'";
  // back() needs a text that is not empty; readAddress passes no empty value.
  if (bbs.back() == '.') return shown + " ends in '.'";
  // Walks the parts between dots. For 'AB.C' the first round has from 0 and point 2, the second
  // from 3 and point 4, the size; from then becomes 5 and the loop ends.
  for (std::size_t from = 0; from <= bbs.size();) {
    const std::size_t point = std::min(bbs.size(), bbs.find('.', from));
    if (point - from > kLongestCall) {
      return shown + " has the part '" + std::string(bbs.substr(from, point - from)) + "', longer than " +
             std::to_string(kLongestCall) + " characters";
    }
    from = point + 1;
  }
  return {};
}

// Fills in the address of `message` from `text`; returns why the BBS would
// refuse the line, or the empty text. What it would take otherwise than a
// server means goes to `otherwise`.
std::string readAddress(std::string_view text, CheckedMessage& message, std::string& otherwise) {
  // A first word other than SP, SB or ST ends the matter at once. Later problems are collected, so
  // one call can report several, and the fields of `message` are filled even from a line that is
  // refused.
  const std::vector<std::string_view> words = wordsOf(text);
  if (words.empty() || words[0].size() != 2 || upper(words[0][0]) != 'S' ||
      std::string_view("PBT").find(upper(words[0][1])) == std::string_view::npos) {
    return "the address line begins with '" + std::string(words.empty() ? std::string_view() : words[0]) +
           "', not SP, SB or ST";
  }
  std::string problems;
  message.type = upper(words[0][1]);
  std::size_t next = 1;
  // A mark in second place means that the addressee was left out; the word stays for the loop
  // below, which reads it as a mark.
  if (next < words.size() && !isAddressMark(words[next])) message.to = words[next++];
  if (message.to.empty()) {
    addReason(problems, "the address line names no addressee (an empty callsign)");
  } else if (message.to.size() > kLongestCall) {
    addReason(problems, "the addressee '" + message.to + "' has " + std::to_string(message.to.size()) +
                            " characters, more than " + std::to_string(kLongestCall));
  } else if (message.to.find('.') != std::string::npos) {
    addReason(problems, "the addressee '" + message.to + "' holds a '.', which no callsign does");
  }
  for (; next < words.size(); ++next) {
    const std::string_view word = words[next];
    if (!isAddressMark(word)) {
      addReason(problems,
                "the address line holds '" + std::string(word) + "' where only '@ BBS', '< FROM' or '$BID' may stand");
      continue;
    }
    const char mark = word.front();
    std::string_view value = word.substr(1);
    // A lone mark takes the next word as its value: '@ QQ2BBS' and '@QQ2BBS' both give QQ2BBS. The
    // ++next also keeps the loop from reading that word again.
    if (value.empty()) {
      if (next + 1 == words.size()) {
        addReason(problems, "'" + std::string(1, mark) + "' with nothing after it on the address line");
        break;
      }
      value = words[++next];
    }
    if (mark == '@') {
      message.atBbs = value;
      addReason(problems, bbsProblem(value));
    } else if (mark == '<') {
      message.from = value;
      // No ground for refusal: '<' and '$' leave the message stored, but judge then calls it
      // StoredOtherwise instead of StoredWhole.
      addReason(otherwise, "the BBS takes '" + message.from + "' after '<' for the sender of the message");
    } else {
      message.bid = value;
      addReason(otherwise, "the BBS takes '" + message.bid +
                               "' after '$' for the bulletin id (and drops the message if it holds that id already)");
    }
  }
  return problems;
}

void noteCtrlZ(const Piece& piece, CheckedMessage& message) {
  if (!piece.cutByCtrlZ) return;
  std::string note = "line " + std::to_string(piece.line) + " holds a Ctrl-Z: the BBS drops it";
  if (!piece.dropped.empty()) note += " and the rest of its piece, " + quoted(piece.dropped);
  if (piece.endsFileLine && !piece.endsLine) note += ", its line end too, so the line runs on into the next";
  message.notes.push_back(std::move(note));
}

// How a message ended, for the judgement of what was lost.
struct Ending {
  std::size_t next = 0;  // the piece after the one that ended it
  bool found = false;    // '/EX' or '/AB' was seen
  bool whole = false;    // the end is a line reading just '/EX'
  std::string endText;   // the ending piece as the BBS took it
};

// Reads the message whose address line is pieces[start] as far as its end.
Ending readMessage(const std::vector<Piece>& pieces, std::size_t start, CheckedMessage& message) {
  // A refused address line does not stop the reading. The end must still be found, as the search
  // for the next message starts behind it.
  message.firstLine = pieces[start].line;
  addReason(message.discardReason, readAddress(pieces[start].text, message, message.otherwiseReason));
  noteCtrlZ(pieces[start], message);

  std::size_t at = start + 1;
  if (at < pieces.size()) {
    // The piece after the address is the title whatever it holds; even '/EX' does not end the
    // message here.
    const Piece& title = pieces[at];
    // A piece that does not end its file line was cut at the length limit, so the rest of the
    // address line slides into the title's place.
    if (!pieces[start].endsFileLine) {
      addReason(message.otherwiseReason, "the address line does not end within " + std::to_string(kImportPieceBytes) +
                                             " bytes (CRs counted): the BBS takes what follows, " + quoted(title.text) +
                                             ", as the title");
    }
    if (!title.endsFileLine) {
      addReason(message.otherwiseReason, "the title does not end within " + std::to_string(kImportPieceBytes) +
                                             " bytes (CRs counted): the BBS takes the rest of line " +
                                             std::to_string(title.line) + " as the first line of the text");
    }
    noteCtrlZ(title, message);
    // Spaces at the end go first and do not count towards kTitleKept.
    message.title = trimmedRight(title.text);
    if (message.title.size() > kTitleKept) {
      message.notes.push_back("the title has " + std::to_string(message.title.size()) +
                              " characters; the BBS keeps the first " + std::to_string(kTitleKept));
      message.title.resize(kTitleKept);
    }
    if (message.title.empty()) message.notes.push_back("the title is empty");
    ++at;
  }

  Ending ending;
  std::string line;
  bool lineOpen = false;
  for (; at < pieces.size(); ++at) {
    const Piece& piece = pieces[at];
    // Tested at the start of each piece, not just of each line: in an overlong line, '/EX' that
    // happens to fall at a piece boundary ends the message too.
    const bool endsIt = startsWithCommand(piece.text, "/EX");
    if (endsIt || startsWithCommand(piece.text, "/AB")) {
      ending.found = true;
      ending.endText = piece.text;
      if (endsIt) {
        // '/EX' must be a full line of its own. '/EXIT', or '/EX' with a space behind it, still
        // ends the message but leaves `whole` false, and judge reports a cut.
        ending.whole = piece.offset == 0 && piece.endsFileLine && piece.text.size() == 3;
      } else {
        const std::string where = piece.offset == 0 ? "at its start" : "at byte " + std::to_string(piece.offset);
        addReason(message.discardReason, "line " + std::to_string(piece.line) + " has " + quoted(piece.text) + " " +
                                             where + ", and '/AB' aborts the message");
      }
      // Stays 0 when the end stands at the start of its line; judge tells by this whether part of
      // that line was stored.
      message.endByte = piece.offset;
      break;
    }
    noteCtrlZ(piece, message);
    // Only a line that starts both in the file and for the BBS is looked at; after a Ctrl-Z took a
    // LF, the next file line is a continuation. The trial reading goes to a throwaway message, so
    // this one's fields stay as they are.
    if (piece.offset == 0 && !lineOpen) {
      CheckedMessage other;
      std::string ignored;
      if (looksLikeAddress(piece) && readAddress(piece.text, other, ignored).empty()) {
        message.notes.push_back("line " + std::to_string(piece.line) +
                                " looks like an address line, but the BBS takes it as text of this message");
      }
    }
    // Pieces are joined until one ends the line. "ab", Ctrl-Z, "cd\n" followed by "ef\n" is kept
    // as the one line "abef".
    line += piece.text;
    lineOpen = true;
    if (piece.endsLine) {
      message.text.push_back(std::move(line));
      // A string that was moved from has no specified content, so it is cleared before the next
      // line is added to it.
      line.clear();
      lineOpen = false;
    }
  }
  // The BBS keeps what it had of a line that the end cut.
  if (!line.empty()) message.text.push_back(std::move(line));

  if (!ending.found) {
    addReason(message.discardReason, "it has no '/EX' before the end of the file, so the BBS drops it silently");
    // No piece ended the message, so `at` is past the last one. Stepping back gives lastLine a
    // real piece, and ending.next becomes pieces.size(), which stops the caller's loop.
    at = pieces.size() - 1;
  }
  message.lastLine = pieces[at].line;
  ending.next = at + 1;
  return ending;
}

// Passes over the pieces from `at` to the next address line, noting their
// lines in `skipped`. Returns that address line's piece (or the end); sets
// `firstText` and `lastText` to the first and last line whose pieces hold
// more than nothing (0 when none).
std::size_t passOver(const std::vector<Piece>& pieces, std::size_t at, const std::vector<std::string>& lines,
                     ImportReading& reading, std::size_t& firstText, std::size_t& lastText) {
  firstText = 0;
  lastText = 0;
  for (; at < pieces.size() && !looksLikeAddress(pieces[at]); ++at) {
    const std::size_t line = pieces[at].line;
    // A line of several pieces is noted once. A line whose beginning still belonged to the message
    // before appears here as well.
    if (reading.skipped.empty() || reading.skipped.back().first != line) {
      reading.skipped.emplace_back(line, lines[line - 1]);
    }
    // Blank lines are noted as skipped but are no loss, so they leave firstText and lastText
    // alone.
    if (!pieces[at].text.empty()) {
      if (firstText == 0) firstText = line;
      lastText = line;
    }
  }
  return at;
}

// firstText and lastText must come from the passOver call that follows this message. A reason to
// discard outweighs everything else, and the stored and lost ranges are then left unset.
void judge(CheckedMessage& message, const Ending& ending, std::size_t firstText, std::size_t lastText) {
  if (!message.discardReason.empty()) {
    message.verdict = Verdict::Discarded;
    return;
  }
  const std::size_t endLine = message.lastLine;
  // An end in the middle of a line means that the start of that line was stored, so it counts;
  // otherwise the line before is the last one.
  message.storedThrough = message.endByte > 0 ? endLine : endLine - 1;
  if (ending.whole && lastText == 0) {
    message.verdict = message.otherwiseReason.empty() ? Verdict::StoredWhole : Verdict::StoredOtherwise;
    return;
  }
  message.verdict = Verdict::CutEarly;
  if (!ending.whole) {
    message.cutReason = "line " + std::to_string(endLine) + " has " + quoted(ending.endText) +
                        (message.endByte == 0 ? " at its start"
                                              : " at byte " + std::to_string(message.endByte) +
                                                    ", where the BBS begins a piece of it,") +
                        " and the BBS takes '/EX' there for the end";
    message.lostFrom = endLine;
    message.lostTo = std::max(endLine, lastText);
  } else {
    message.lostFrom = firstText;
    message.lostTo = lastText;
    const bool one = firstText == lastText;
    message.cutReason = (one ? "line " + std::to_string(firstText) + " follows"
                             : "lines " + std::to_string(firstText) + ".." + std::to_string(lastText) + " follow") +
                        " the '/EX' of line " + std::to_string(endLine) +
                        " before any address line, and the BBS passes over " + (one ? "it" : "them");
  }
}

}  // namespace

ImportReading readImportFile(std::string_view bytes) {
  const std::vector<Piece> pieces = piecesOf(bytes);
  const std::vector<std::string> lines = linesOf(bytes);
  ImportReading reading;
  std::size_t firstText = 0;
  std::size_t lastText = 0;
  std::size_t at = passOver(pieces, 0, lines, reading, firstText, lastText);
  while (at < pieces.size()) {
    // The reference holds until the next emplace_back on messages; passOver adds to
    // reading.skipped alone and does not disturb it.
    CheckedMessage& message = reading.messages.emplace_back();
    const Ending ending = readMessage(pieces, at, message);
    for (std::size_t line = message.firstLine; line <= message.lastLine; ++line) {
      message.lines.push_back(lines[line - 1]);
    }
    // Has to run before judge, which needs to know whether text follows the end. It also finds the
    // next address line, and as ending.next lies beyond `at`, the loop moves on each time.
    at = passOver(pieces, ending.next, lines, reading, firstText, lastText);
    judge(message, ending, firstText, lastText);
  }
  return reading;
}

CheckedMessage checkMessage(std::string_view bytes) {
  const std::vector<Piece> pieces = piecesOf(bytes);
  CheckedMessage message;
  // readMessage takes pieces[0] without asking, so empty input has to be answered here.
  if (pieces.empty()) {
    message.discardReason = "it is empty";
    return message;
  }
  const std::vector<std::string> lines = linesOf(bytes);
  // Starts at the first piece without passing over anything: the bytes must begin with the address
  // line, and a blank line before it makes the message discarded.
  const Ending ending = readMessage(pieces, 0, message);
  for (std::size_t line = message.firstLine; line <= message.lastLine; ++line) {
    message.lines.push_back(lines[line - 1]);
  }
  // Needed just to call passOver; its skipped lines are thrown away, and firstText and lastText
  // are what judge uses.
  ImportReading after;
  std::size_t firstText = 0;
  std::size_t lastText = 0;
  passOver(pieces, ending.next, lines, after, firstText, lastText);
  judge(message, ending, firstText, lastText);
  return message;
}

}  // namespace zarpel
