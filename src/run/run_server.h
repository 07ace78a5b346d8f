#pragma once

#include "platform/platform.h"

namespace zarpel {

// Serves one request from start to end: the command line, the configuration,
// the request, the route table scan with its reply parts, the trailer.
// Returns the process's exit status: 0 when the request was answered or the
// banner, the usage or the version printed; 2 for an unknown option; 1
// otherwise. The break watch is started first and stopped at the end: a host
// hands it over unstarted.
int runServer(Platform& platform);

}  // namespace zarpel
