#pragma once

#include <string>

#include "platform/host.h"
#include "platform/platform.h"
#include "platform/posix/posix_break_watch.h"
#include "platform/posix/posix_clock.h"
#include "platform/posix/posix_console.h"
#include "platform/posix/posix_file_system.h"

namespace zarpel {

// The arguments joined with one blank between them; none gives the empty text.
std::string commandTextOf(int argc, char** argv);

// Opens each of descriptors 0, 1 and 2 that is closed on /dev/null, so that
// no file of the run becomes a standard stream; false when one stays closed
// (no null device to open).
bool fillStandardStreams();

// Everything a run takes from a POSIX host. SIGPIPE and SIGXFSZ are ignored
// while the host lives, so that a console write to a closed pipe and a write
// past the file-size limit fail instead of ending the process; the former
// dispositions come back when it goes. The run starts its break watch.
class PosixHost {
 public:
  PosixHost(int argc, char** argv);
  ~PosixHost();
  PosixHost(const PosixHost&) = delete;
  PosixHost& operator=(const PosixHost&) = delete;

  Platform& platform() { return platform_; }

 private:
  using SignalHandler = void (*)(int);

  SignalHandler formerPipeHandler_;
  SignalHandler formerSizeHandler_;
  PosixFileSystem files_;
  PosixConsole console_;
  PosixClock clock_;
  PosixBreakWatch breakWatch_;
  Platform platform_;
};

}  // namespace zarpel
