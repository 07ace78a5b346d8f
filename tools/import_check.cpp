#include "tools/import_check.h"

#include <algorithm>
#include <string>

namespace zarpel {

namespace {

// What one read of the BBS returns: at most 79 bytes, up to and including a
// line feed. A line of more than 77 characters and its CR LF takes two reads,
// and each read is a line to the BBS.
constexpr std::size_t kPieceBytes = 79;

struct Piece {
  std::string_view text;  // without its CR LF or LF
  std::size_t line;       // the line of the file it comes from, from 1
};

std::string_view withoutLineEnd(std::string_view text) {
  if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
  return text;
}

std::vector<Piece> piecesOf(std::string_view bytes) {
  std::vector<Piece> pieces;
  std::size_t line = 1;
  while (!bytes.empty()) {
    std::size_t length = bytes.find('\n');
    length = length == std::string_view::npos ? bytes.size() : length + 1;
    if (length > kPieceBytes) length = kPieceBytes;
    const std::string_view piece = bytes.substr(0, length);
    pieces.push_back(Piece{withoutLineEnd(piece), line});
    if (piece.back() == '\n') ++line;
    bytes.remove_prefix(length);
  }
  return pieces;
}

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

bool startsWithCommand(std::string_view text, std::string_view command) {
  if (text.size() < command.size()) return false;
  for (std::size_t i = 0; i < command.size(); ++i) {
    if (upper(text[i]) != command[i]) return false;
  }
  return true;
}

bool looksLikeAddress(std::string_view text) {
  return !text.empty() && upper(text.front()) == 'S';
}

std::string_view trimmedRight(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

std::vector<std::string_view> wordsOf(std::string_view text) {
  std::vector<std::string_view> words;
  while (!text.empty()) {
    const std::size_t start = text.find_first_not_of(' ');
    if (start == std::string_view::npos) break;
    text.remove_prefix(start);
    const std::size_t end = std::min(text.size(), text.find(' '));
    words.push_back(text.substr(0, end));
    text.remove_prefix(end);
  }
  return words;
}

bool isAddressMark(std::string_view word) {
  return word == "@" || word == "<" || word.front() == '$';
}

class Verdict {
 public:
  explicit Verdict(CheckedMessage& message) : message_(message) {}
  void discard(std::string reason) {
    if (!message_.discardReason.empty()) message_.discardReason += "; ";
    message_.discardReason += reason;
  }
  void note(std::string text) { message_.notes.push_back(std::move(text)); }

 private:
  CheckedMessage& message_;
};

void checkAddress(std::string_view text, CheckedMessage& message, Verdict& verdict) {
  const std::vector<std::string_view> words = wordsOf(text);
  if (words.empty() || words[0].size() != 2 || upper(words[0][0]) != 'S' ||
      std::string_view("PBT").find(upper(words[0][1])) == std::string_view::npos) {
    verdict.discard("the address line begins with '" +
                    std::string(words.empty() ? std::string_view() : words[0]) +
                    "', not SP, SB or ST");
    return;
  }
  message.type = upper(words[0][1]);
  std::size_t next = 1;
  if (next < words.size() && !isAddressMark(words[next])) message.to = words[next++];
  if (message.to.empty()) {
    verdict.discard("the address line names no addressee (an empty callsign)");
  } else if (message.to.size() > kLongestCall) {
    verdict.discard("the addressee '" + message.to + "' has " + std::to_string(message.to.size()) +
                    " characters, more than " + std::to_string(kLongestCall));
  }
  for (; next < words.size(); ++next) {
    const std::string_view word = words[next];
    if (word == "@" || word == "<") {
      if (next + 1 == words.size()) {
        verdict.discard("'" + std::string(word) + "' with nothing after it on the address line");
        return;
      }
      (word == "@" ? message.atBbs : message.from) = words[++next];
    } else if (word.front() != '$') {
      verdict.discard("the address line holds '" + std::string(word) +
                      "' where only '@ BBS', '< FROM' or '$BID' may stand");
    }
  }
}

std::string lineLabel(std::size_t line, std::size_t firstLine) {
  std::string label = "line " + std::to_string(line);
  if (line == firstLine) label += ", the address line,";
  if (line == firstLine + 1) label += ", the title line,";
  return label;
}

// Reads the message whose address line is pieces[start]; returns the index of
// the piece after it.
std::size_t readMessage(const std::vector<Piece>& pieces, std::size_t start,
                        const std::vector<std::string>& lines, CheckedMessage& message) {
  Verdict verdict(message);
  message.firstLine = pieces[start].line;
  checkAddress(pieces[start].text, message, verdict);

  std::size_t at = start + 1;
  if (at < pieces.size()) {
    message.title = trimmedRight(pieces[at].text);
    if (message.title.size() > kTitleKept) {
      verdict.note("the title has " + std::to_string(message.title.size()) +
                   " characters; the BBS keeps the first " + std::to_string(kTitleKept));
      message.title.resize(kTitleKept);
    }
    if (message.title.empty()) verdict.note("the title is empty");
    ++at;
  }

  bool ended = false;
  for (; at < pieces.size(); ++at) {
    const std::string_view text = pieces[at].text;
    if (startsWithCommand(text, "/EX")) {
      ended = true;
      break;
    }
    if (startsWithCommand(text, "/AB")) {
      verdict.discard("line " + std::to_string(pieces[at].line) + " begins with '/AB', which aborts it");
      ended = true;
      break;
    }
    if (!text.empty() && text.front() == '\x1a') {
      verdict.note("a Ctrl-Z on line " + std::to_string(pieces[at].line) + " ends it in place of '/EX'");
      ended = true;
      break;
    }
  }
  if (!ended) {
    verdict.discard("it has no '/EX' before the end of the file, so the BBS drops it silently");
    at = pieces.size() - 1;
  }
  message.lastLine = pieces[at].line;

  // Lines that take more than one read: the rest of each is a line of its own.
  for (std::size_t i = start; i <= at;) {
    std::size_t reads = 0;
    const std::size_t line = pieces[i].line;
    for (; i <= at && pieces[i].line == line; ++i) ++reads;
    if (reads > 1) {
      std::string text = lineLabel(line, message.firstLine) + " has " +
                         std::to_string(lines[line - 1].size()) + " characters (more than " +
                         std::to_string(kLongestWholeLine) + "): the BBS reads it as " +
                         std::to_string(reads) + " lines";
      if (line == message.firstLine) text += ", and its end becomes the title";
      verdict.note(std::move(text));
    }
  }

  for (std::size_t line = message.firstLine; line <= message.lastLine; ++line) {
    message.lines.push_back(lines[line - 1]);
  }
  message.imported = message.discardReason.empty();
  return at + 1;
}

}  // namespace

ImportReading readImportFile(std::string_view bytes) {
  const std::vector<Piece> pieces = piecesOf(bytes);
  const std::vector<std::string> lines = linesOf(bytes);
  ImportReading reading;
  for (std::size_t at = 0; at < pieces.size();) {
    if (looksLikeAddress(pieces[at].text)) {
      reading.messages.emplace_back();
      at = readMessage(pieces, at, lines, reading.messages.back());
      continue;
    }
    const std::size_t line = pieces[at].line;
    if (reading.skipped.empty() || reading.skipped.back().first != line) {
      reading.skipped.emplace_back(line, lines[line - 1]);
    }
    ++at;
  }
  return reading;
}

CheckedMessage checkMessage(std::string_view bytes) {
  const std::vector<Piece> pieces = piecesOf(bytes);
  CheckedMessage message;
  if (pieces.empty()) {
    message.discardReason = "it is empty";
    return message;
  }
  readMessage(pieces, 0, linesOf(bytes), message);
  return message;
}

}  // namespace zarpel
