#include "platform/windows/windows_platform.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/windows/windows_text.h"

namespace zarpel {
namespace {

// The raw command line after the program's own name, as DOS handed over its
// command tail: blanks and quotes as they stand.
TEST(WindowsCommandText, IsWhatFollowsTheProgramsName) {
  struct Row {
    const wchar_t* commandLine;
    std::string text;
  };
  const Row rows[] = {
      {L"zarpel.exe C:\\FBB\\w_serv01.in", " C:\\FBB\\w_serv01.in"},
      {L"zarpel", ""},
      {L"zarpel   ", "   "},
      {L"\"C:\\Program Files\\ZarPel\\zarpel.exe\"  C:\\FBB\\W_SERV02.IN", "  C:\\FBB\\W_SERV02.IN"},
      {L"\"C:\\FBB\\zarpel.exe\"C:\\x.in", "C:\\x.in"},
      {L"zarpel.exe \"C:\\a b\\w_serv01.in\" tail", " \"C:\\a b\\w_serv01.in\" tail"},
      {L"zarpel.exe\tC:\\in", "\tC:\\in"},
      {L"C:\\FBB\\zarpel.exe --help", " --help"},
      // No bytes in any code page (an unpaired surrogate): a byte the name
      // rules refuse stands in, so the path is a bad file name.
      {L"zarpel C:\\\xD800.in", " C:\\\x7f.in"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.text));
    EXPECT_EQ(commandTextOf(row.commandLine), row.text);
  }
}

TEST(WindowsCommandText, TheHostReadsItFromItsOwnCommandLine) {
  WindowsHost host;
  EXPECT_EQ(host.platform().commandText, commandTextOf(::GetCommandLineW()));
}

TEST(WindowsText, ConvertsThroughTheAnsiCodePage) {
  EXPECT_EQ(wideOf("C:\\FBB\\MAIL.IN"), std::wstring(L"C:\\FBB\\MAIL.IN"));
  EXPECT_EQ(wideOf(""), std::wstring());
  EXPECT_EQ(bytesOf(std::wstring_view(L"C:\\FBB")), std::string("C:\\FBB"));
  EXPECT_EQ(bytesOf(std::wstring_view(L"a\xD800z")), std::nullopt);
  EXPECT_EQ(bytesOf(std::wstring_view(L"a\xD800z"), '#'), "a#z");
  // A character and its code page's bytes, both ways.
  for (int byte = 0x80; byte <= 0xFF; ++byte) {
    const std::string one(1, static_cast<char>(byte));
    const std::optional<std::wstring> wide = wideOf(one);
    if (!wide) continue;
    SCOPED_TRACE(byte);
    EXPECT_EQ(bytesOf(*wide), one);
  }
}

}  // namespace
}  // namespace zarpel
