#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/console.h"
#include "platform/platform.h"

namespace zarpel {

// The request file's path from the command text: leading blanks dropped, cut
// at a CR or NUL, inner and trailing blanks kept, letters as written. The
// name rules upper-case it; the spelling lets a host whose names are
// case-sensitive find the file without looking through its directories.
std::string requestSpellingOf(std::string_view commandText);

// The banner printed when the server is started by hand.
std::string_view banner();

// What '--version' prints, ended as the host ends a text line.
std::string versionLine(std::string_view lineEnd);

// The status of a run that the command text ends as a wrong use.
inline constexpr int kWrongUseStatus = 2;

// What the command text asks for: a request, or an end before any file is
// looked at.
struct Invocation {
  std::optional<std::string> requestPath;  // as written; nothing: the run ends here
  int status = 0;                          // the exit status of a run that ends here
};

// The request path, or an end of the run that touches no file: the banner
// (an empty command text), or an option, which is any command text whose
// first byte after its leading blanks is '-': the BBS always hands over an
// absolute path, or a name in its working directory. '-h' and '--help'
// print the host's usage, '-V' and '--version' the version line, status 0;
// any other option gets two lines on standard error and status 2.
Invocation checkInvocation(std::string_view commandText, Console& console, const HostTexts& texts);

}  // namespace zarpel
