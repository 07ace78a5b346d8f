#pragma once

#include "platform/platform.h"

namespace zarpel {

// The usage text of the Windows host, where the BBS runs the server in its
// own working directory, without a 'cd', with the request file's name; lines
// end in CR LF, as the host's text lines do.
HostTexts windowsHostTexts();

}  // namespace zarpel
