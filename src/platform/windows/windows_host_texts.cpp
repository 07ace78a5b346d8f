#include "platform/windows/windows_host_texts.h"

namespace zarpel {

HostTexts windowsHostTexts() {
  return HostTexts{
      "usage: zarpel REQUEST-FILE\r\n"
      "       zarpel -h | --help\r\n"
      "       zarpel -V | --version\r\n"
      "\r\n"
      "Answers one route request of a user of the FBB BBS. The BBS runs it in its\r\n"
      "own working directory with the name of the request file it wrote there:\r\n"
      "  zarpel w_servNN.in\r\n"
      "\r\n"
      "It reads ZARPel.cfg in the current directory (the BBS's callsign, the\r\n"
      "directory of hroute.sys, the routes per reply part), looks the key of the\r\n"
      "request's subject up in hroute.sys, and appends the answer to MAIL.IN in\r\n"
      "the current directory, whole messages only, for the BBS to import.\r\n"
      "\r\n"
      "Exit status: 0 when the request was answered (or for the banner, --help\r\n"
      "and --version), 1 otherwise, with one line on standard error saying why;\r\n"
      "2 for an unknown option, which touches no file. The BBS sees neither.\r\n"
      "\r\n"
      "See README.md beside zarpel.exe.\r\n",
      "\r\n"};
}

}  // namespace zarpel
