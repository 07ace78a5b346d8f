#pragma once

#include "platform/platform.h"

namespace zarpel {

// What a process does with its host's platform; returns the exit status.
using Serve = int (*)(Platform&);

// Makes the platform of the host this build is for, hands it to `serve` and
// gives the host back as it found it; returns what `serve` returned. Each
// host's folder defines it (platform/posix/posix_platform.cpp,
// platform/windows/windows_platform.cpp) and CMake builds the one folder of
// the host it builds for: that is the one choice of the host.
int serveOnHost(int argc, char** argv, Serve serve);

}  // namespace zarpel
