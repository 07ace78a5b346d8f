#include "request/invocation.h"

#include <algorithm>

#include "platform/dos_path.h"

namespace zarpel {

std::string requestSpellingOf(std::string_view commandText) {
  std::size_t i = 0;
  while (i < commandText.size() && commandText[i] == ' ') ++i;
  const std::size_t end = std::min(commandText.size(), commandText.find_first_of(std::string_view("\r\0", 2), i));
  return std::string(commandText.substr(i, end - i));
}

std::string requestPathOf(std::string_view commandText) {
  return dosUpperCased(requestSpellingOf(commandText));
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

std::string checkInvocation(std::string_view commandText, Console& console) {
  std::string path = requestSpellingOf(commandText);
  if (path.empty()) console.write(banner());
  return path;
}

}  // namespace zarpel
