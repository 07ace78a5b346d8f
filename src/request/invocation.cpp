/*
 * Decides from the command text alone whether a run goes on to serve a request or ends at once.
 * checkInvocation has requestSpellingOf trim the text, then tests it in order: empty, a path, a
 * known option, an unknown one. Output for a run that ends here is written before the result is
 * returned.
 */
#include "request/invocation.h"

#include <algorithm>

#include "failure/one_line.h"

namespace zarpel {

std::string requestSpellingOf(std::string_view commandText) {
  std::size_t i = 0;
  while (i < commandText.size() && commandText[i] == ' ') ++i;
  // The length 2 keeps the NUL in the search set. Text of blanks alone finds nothing, so `end` is
  // the size and the result is empty.
  const std::size_t end = std::min(commandText.size(), commandText.find_first_of(std::string_view("\r\0", 2), i));
  return std::string(commandText.substr(i, end - i));
}

std::string_view banner() {
  return "\r\n"
         "ZARPEL 1.0  SERVIDOR DE RUTEOS\r\n"
         "Servidor de ruteos para el FBB-BBS, Xandevo (qq9zzz)\r\n"
         "\r\n"
         " Lo siento, este programa es solo usable desde el FBB-BBS\r\n"
         "\r\n"
         "\r\n";
}

std::string versionLine(std::string_view lineEnd) {
  std::string line = "zarpel " ZARPEL_VERSION;
  line += lineEnd;
  return line;
}

Invocation checkInvocation(std::string_view commandText, Console& console, const HostTexts& texts) {
  // As the path, less the blanks in front: a host that hands over the raw
  // command line puts one between the program's name and the option.
  std::string path = requestSpellingOf(commandText);
  if (path.empty()) {
    console.write(banner());
    return {};
  }
  if (path.front() != '-') return Invocation{std::move(path), 0};
  // Trailing blanks are kept, so '-h ' matches no option and ends with status 2.
  if (path == "-h" || path == "--help") {
    console.write(texts.usage);
    return {};
  }
  if (path == "-V" || path == "--version") {
    console.write(versionLine(texts.lineEnd));
    return {};
  }
  console.writeError("zarpel: unknown option: " + oneLine(path));
  console.writeError("Try 'zarpel --help'.");
  return Invocation{std::nullopt, kWrongUseStatus};
}

}  // namespace zarpel
