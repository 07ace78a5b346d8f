#pragma once

// The setup check of zarpel-try on Linux: asks the BBS for its settings
// (fbbgetconf), or reads its configuration file as the BBS reads it, and
// says, point by point, whether the server's setup lines up with them; then
// has the server answer a request as the BBS would, writing nothing in the
// BBS's directories.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "tools/setup_common.h"

namespace zarpel::tool {

// The BBS's configuration file as the BBS reads it: `key = value` lines, a
// line whose first non-blank character is '#' a comment, only the first four
// characters of a key counting in any case; the value is what follows the
// '=' and its blanks up to the line feed, trailing blanks kept, and loses
// the double quotes that open and end it.
struct BbsConfig {
  struct Setting {
    std::string value;
    std::size_t line = 0;  // 0: not read from a line of the file
    std::string from;      // where it comes from, when not from a line
  };
  struct Server {
    std::string name;  // upper-cased and cut to six characters, as the BBS calls it
    std::string declaredName;
    std::string program;
    std::size_t line = 0;
    std::vector<std::size_t> overridden;  // earlier lines for the same name
  };
  std::optional<Setting> callsign;
  std::optional<Setting> data;
  std::optional<Setting> serverDir;
  std::optional<Setting> import;
  // One per name: the last line of a name wins, in the place of its first.
  std::vector<Server> servers;
};

BbsConfig readBbsConfig(std::string_view text);

// The BBS's built-in defaults for an absent key, fixed when it was built:
// for an install under /usr, sdir /usr/lib/fbb/server, data /var/ax25/fbb,
// import /var/ax25/fbb/mail/mail.in; under another prefix P, P/lib/fbb/server,
// P/var/ax25/fbb and P/var/ax25/fbb/mail/mail.in.
struct BbsDefaults {
  std::string prefix;
  std::string serverDir;
  std::string data;
  std::string import;
};
BbsDefaults bbsDefaults(const std::string& prefix);
// The install whose defaults hold for a configuration file: /usr/local for
// one under /usr/local/, else /usr.
std::string installPrefixOf(const std::filesystem::path& bbsConfigFile);

// Where the BBS keeps its configuration file when none is named: the first
// of /etc/ax25/fbb.conf, /etc/ax25/fbb/fbb.conf, /usr/local/etc/ax25/fbb.conf
// and /usr/local/etc/ax25/fbb/fbb.conf that exists (the first when none does).
std::filesystem::path defaultBbsConfigFile();

// Where fbbgetconf is: on the PATH, else beside the BBS's programs
// (/usr/sbin, /usr/local/sbin, /usr/bin, /usr/local/bin); nothing when nowhere.
std::optional<std::filesystem::path> findFbbGetConf();

// Writes one line per point to `out`, each starting "ok", "FAIL" or "note";
// true when no point fails.
bool checkSetup(const std::filesystem::path& bbsConfigFile, const CheckRequest& request, std::ostream& out);

}  // namespace zarpel::tool
