#pragma once

#include <string>
#include <string_view>

#include "platform/host.h"
#include "platform/platform.h"
#include "platform/windows/windows_break_watch.h"
#include "platform/windows/windows_clock.h"
#include "platform/windows/windows_console.h"
#include "platform/windows/windows_file_system.h"

namespace zarpel {

// The command text from the host's raw command line: everything after the
// program's own name (quoted or not), its leading blanks kept, without the C
// runtime's quote processing, as DOS handed its programs their command tail.
// A character without bytes in the ANSI code page becomes one the name rules
// refuse, so that such a request path is a bad file name.
std::string commandTextOf(std::wstring_view commandLine);

// Everything a run takes from a Windows host. The command text is read from
// the host when the host is made; the run starts its break watch.
class WindowsHost {
 public:
  WindowsHost();
  WindowsHost(const WindowsHost&) = delete;
  WindowsHost& operator=(const WindowsHost&) = delete;

  Platform& platform() { return platform_; }

 private:
  WindowsFileSystem files_;
  WindowsConsole console_;
  WindowsClock clock_;
  WindowsBreakWatch breakWatch_;
  Platform platform_;
};

}  // namespace zarpel
