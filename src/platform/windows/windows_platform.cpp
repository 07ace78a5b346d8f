#include "platform/windows/windows_platform.h"

#include <windows.h>

#include "platform/windows/windows_code_page.h"
#include "platform/windows/windows_host_texts.h"
#include "platform/windows/windows_processor.h"

namespace zarpel {

namespace {

// DEL: a byte that no DOS name may hold.
constexpr char kNoBytes = '\x7f';

}  // namespace

std::string commandTextOf(std::wstring_view commandLine) {
  // The program's name as the host itself reads it: up to the closing quote
  // when it opens with one, else up to the first blank or tab.
  std::size_t end = 0;
  if (!commandLine.empty() && commandLine.front() == L'"') {
    const std::size_t closing = commandLine.find(L'"', 1);
    end = closing == std::wstring_view::npos ? commandLine.size() : closing + 1;
  } else {
    end = commandLine.find_first_of(L" \t");
    if (end == std::wstring_view::npos) end = commandLine.size();
  }
  return bytesOf(commandLine.substr(end), kNoBytes);
}

WindowsHost::WindowsHost()
    : platform_{files_,
                console_,
                clock_,
                breakWatch_,
                commandTextOf(::GetCommandLineW()),
                windowsHostTexts(),
                windowsProcessorFeatures()} {}

// The command text comes from the raw command line, not from the arguments
// the C runtime made of it.
int serveOnHost(int, char**, Serve serve) {
  WindowsHost host;
  return serve(host.platform());
}

}  // namespace zarpel
