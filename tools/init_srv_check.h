#pragma once

// The setup check of zarpel-try on Windows: reads the Windows BBS's
// INIT.SRV (its import file and its list of servers), finds the program it
// would start, ZARPel.cfg, the route table and MAIL.IN of the BBS's working
// directory, and has the server answer a request as the BBS would, writing
// nothing in the BBS's folders.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "tools/setup_common.h"

namespace zarpel::tool {

// INIT.SRV as the BBS reads it: one value a line in a fixed order, lines
// whose first non-blank character is '#' comments. The import file is the
// first value after the comment that names it ("# Path and filename for
// import-file"); the file ends with the list of servers, the lines after its
// last comment, one a server: `NAME PROGRAM Description` (a built-in one has
// the program "******").
struct InitSrv {
  struct Server {
    std::string name;  // upper-cased and cut to six characters
    std::string declaredName;
    std::string program;
    std::size_t line = 0;
  };
  std::string import;  // empty when no line gives it
  std::size_t importLine = 0;
  std::vector<Server> servers;
};
InitSrv readInitSrv(std::string_view text);

// The import file the Windows BBS uses when INIT.SRV gives none.
inline constexpr const char* kDefaultWindowsImport = "\\FBB\\MAIL.in";

// Where the check looks for INIT.SRV when none is named: C:\FBB\SYSTEM\INIT.SRV,
// else C:\FBB\INIT.SRV (the first when neither exists).
std::filesystem::path defaultInitSrv();

// Writes one line per point to `out`, each starting "ok", "FAIL" or "note";
// true when no point fails.
bool checkWindowsSetup(const std::filesystem::path& initSrv, const CheckRequest& request, std::ostream& out);

}  // namespace zarpel::tool
