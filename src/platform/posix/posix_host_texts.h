#pragma once

#include "platform/platform.h"

namespace zarpel {

// The usage text of the POSIX host, where the BBS runs the server in its
// server directory with the request file's absolute path; lines end in LF.
HostTexts posixHostTexts();

}  // namespace zarpel
