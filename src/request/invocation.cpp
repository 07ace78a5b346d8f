#include "request/invocation.h"

namespace zarpel {

std::string requestPathOf(std::string_view commandText) {
  std::size_t i = 0;
  while (i < commandText.size() && commandText[i] == ' ') ++i;
  std::string path;
  for (; i < commandText.size() && commandText[i] != '\r' && commandText[i] != '\0'; ++i) {
    const char c = commandText[i];
    path += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  }
  return path;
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
  std::string path = requestPathOf(commandText);
  if (path.empty()) console.write(banner());
  return path;
}

}  // namespace zarpel
