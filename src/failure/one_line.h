#pragma once

#include <string>
#include <string_view>

namespace zarpel {

// `text` as it goes into the one line on standard error that the BBS logs:
// each control byte (below 0x20, and 0x7F) as '\xHH' with two lower-case hex
// digits, so that no name or option the server was given can split the line.
std::string oneLine(std::string_view text);

}  // namespace zarpel
