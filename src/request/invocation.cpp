#include "request/invocation.h"

#include <algorithm>

namespace zarpel {

std::string requestSpellingOf(std::string_view commandText) {
  std::size_t i = 0;
  while (i < commandText.size() && commandText[i] == ' ') ++i;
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

std::string_view usage() {
  return "usage: zarpel REQUEST-FILE\n"
         "       zarpel --help | --version\n"
         "\n"
         "Answers one route request of a user of the FBB BBS. The BBS runs it in its\n"
         "server directory with the absolute path of the request file it wrote:\n"
         "  cd SERVERDIR ; ./zarpel /path/of/l_servNN.in\n"
         "\n"
         "It reads ZARPel.cfg in the current directory (the BBS's callsign, the\n"
         "directory of hroute.sys, the routes per reply part), looks the key of the\n"
         "request's subject up in hroute.sys, and appends the answer to mail.in in\n"
         "the current directory, whole messages only, for the BBS to import.\n"
         "\n"
         "Exit status: 0 when the request was answered (or for the banner, --help\n"
         "and --version), 1 otherwise, with one line on standard error saying why.\n"
         "\n"
         "See man zarpel.\n";
}

std::string_view versionLine() { return "zarpel " ZARPEL_VERSION "\n"; }

std::optional<std::string> checkInvocation(std::string_view commandText, Console& console) {
  // As the path, less the blanks in front: a host that hands over the raw
  // command line puts one between the program's name and the option.
  std::string path = requestSpellingOf(commandText);
  if (path == "--help") {
    console.write(usage());
    return std::nullopt;
  }
  if (path == "--version") {
    console.write(versionLine());
    return std::nullopt;
  }
  if (!path.empty()) return path;
  console.write(banner());
  return std::nullopt;
}

}  // namespace zarpel
