#pragma once

// The setup check of zarpel-try: reads the BBS's own configuration file and
// says, point by point, whether the server's setup lines up with it, then
// has the server answer a request through the BBS's paths in a scratch copy
// of the server directory.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace zarpel::tool {

// What a server's setup depends on in the BBS's configuration file, read as
// the BBS reads it: `key = value` lines, a line whose first non-blank
// character is '#' a comment, only the first four characters of a key
// counting in any case, a value in double quotes without them.
struct BbsConfig {
  struct Setting {
    std::string value;
    std::size_t line = 0;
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

// Where the BBS keeps its configuration file when none is named: the first
// of /etc/ax25/fbb.conf and /usr/local/etc/ax25/fbb.conf that exists (the
// first when neither does).
std::filesystem::path defaultBbsConfigFile();

struct CheckRequest {
  std::string call = "QQ4ABC";
  std::string subject = "ARG";
  bool keep = false;
};

// Writes one line per point to `out`, each starting "ok", "FAIL" or "note";
// true when no point fails.
bool checkSetup(const std::filesystem::path& bbsConfigFile, const CheckRequest& request, std::ostream& out);

}  // namespace zarpel::tool
