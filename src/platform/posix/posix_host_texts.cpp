#include "platform/posix/posix_host_texts.h"

namespace zarpel {

HostTexts posixHostTexts() {
  return HostTexts{
      "usage: zarpel REQUEST-FILE\n"
      "       zarpel -h | --help\n"
      "       zarpel -V | --version\n"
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
      "and --version), 1 otherwise, with one line on standard error saying why;\n"
      "2 for an unknown option, which touches no file.\n"
      "\n"
      "See man zarpel.\n",
      "\n"};
}

}  // namespace zarpel
