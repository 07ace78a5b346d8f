#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/console.h"

namespace zarpel {

// The request file's path from the command text: leading blanks dropped, cut
// at a CR or NUL, inner and trailing blanks kept, letters as written. The
// name rules upper-case it; the spelling lets a host whose names are
// case-sensitive find the file without looking through its directories.
std::string requestSpellingOf(std::string_view commandText);

// The banner printed when the server is started by hand.
std::string_view banner();

// What '--help' prints: how the BBS runs the server, its files and statuses.
std::string_view usage();
// What '--version' prints.
std::string_view versionLine();

// The request path as written; or nothing after printing the banner (an
// empty command text), the usage ('--help') or the version ('--version',
// each with nothing but blanks before it), and the run then ends there,
// without touching any file. The BBS always hands over an absolute path, so
// no request can look like either option.
std::optional<std::string> checkInvocation(std::string_view commandText, Console& console);

}  // namespace zarpel
