#include "platform/windows/windows_platform.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/windows/windows_code_page.h"
#include "platform/windows/windows_host_texts.h"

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

// The usage tells how the Windows BBS runs the server: no 'cd', the request
// file's name, MAIL.IN, no manual page; lines end in CR LF.
TEST(WindowsCommandText, TheUsageIsThisHosts) {
  WindowsHost host;
  const HostTexts texts = host.platform().texts;
  EXPECT_EQ(texts.usage, windowsHostTexts().usage);
  EXPECT_EQ(texts.lineEnd, "\r\n");
  const std::string usage(texts.usage);
  for (std::size_t lf = usage.find('\n'); lf != std::string::npos; lf = usage.find('\n', lf + 1)) {
    EXPECT_TRUE(lf > 0 && usage[lf - 1] == '\r') << "a line without its CR, at byte " << lf;
  }
  EXPECT_EQ(usage.find("\r\r"), std::string::npos);
  EXPECT_EQ(usage.back(), '\n');
  for (const char* part : {"-h | --help", "-V | --version", "  zarpel w_servNN.in\r\n", "MAIL.IN", "README.md",
                           "2 for an unknown option"}) {
    EXPECT_NE(usage.find(part), std::string::npos) << part;
  }
  for (const char* part : {"cd ", "./", "man ", "l_serv", "mail.in"}) {
    EXPECT_EQ(usage.find(part), std::string::npos) << part;
  }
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
