// zarpel.exe run as the Windows BBS runs it, on a copy of the example server
// directory: the same bytes as the Linux build (examples_e2e_test.cpp), the
// date line apart, and what only this host has: sharing and drives.

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/windows/windows_host_texts.h"
#include "support/example_replies.h"
#include "support/windows/windows_e2e_run.h"

namespace zarpel::testing {
namespace {

bool driveQMissing() { return ((::GetLogicalDrives() >> ('Q' - 'A')) & 1U) == 0; }

void expectErrorLine(const std::string& err, const std::string& start) {
  if (start.empty()) {
    EXPECT_EQ(err, "");
    return;
  }
  EXPECT_EQ(err.rfind(start, 0), 0u) << err;
  // The host's text lines end in CR LF; so does the line on standard error.
  ASSERT_GE(err.size(), 2u);
  EXPECT_EQ(err.substr(err.size() - 2), "\r\n");
  EXPECT_EQ(err.find('\n'), err.size() - 1);
}

TEST(WindowsExampleDirectory, AnswersAsTheLinuxBuildDoes) {
  ASSERT_TRUE(driveQMissing());
  for (const ExampleCase& row : exampleCases()) {
    SCOPED_TRACE(row.what);
    DiskBbs bbs;
    bbs.copyExamples();
    bbs.remove("request.in");
    if (row.config) bbs.write("ZARPel.cfg", *row.config);
    if (row.removeTable) bbs.remove("system\\hroute.sys");
    if (row.folder) bbs.makeDirectory(row.folder);
    bbs.write("w_serv01.in", exampleRequest(row.subject));

    // As the BBS starts a server: the name, one blank, the request's path.
    const ExeResult result = runExe(" " + bbs.path("w_serv01.in"), bbs.root());
    EXPECT_EQ(result.status, static_cast<unsigned long>(row.status));
    EXPECT_EQ(result.out, row.out);
    const std::optional<std::string> mailIn = bbs.read("mail.in");
    EXPECT_EQ(mailIn ? std::optional(withoutDates(*mailIn)) : std::nullopt, row.mailIn);
    expectErrorLine(result.err, row.err);
  }
}

TEST(WindowsExampleDirectory, PrintsTheBannerAndTouchesNothing) {
  for (const char* commandText : {"", "   "}) {
    SCOPED_TRACE(std::string("command text '") + commandText + "'");
    DiskBbs bbs;
    const ExeResult result = runExe(commandText, bbs.root());
    EXPECT_EQ(result.status, 0u);
    EXPECT_EQ(result.out, kBanner);
    EXPECT_EQ(result.err, "");
    EXPECT_FALSE(bbs.read("mail.in").has_value());
  }
}

// The options, after the blank that follows the program's name on the raw
// command line: the usage of this host and the version on standard output,
// status 0; an unknown one on standard error in CR LF lines, status 2; no
// file touched.
TEST(WindowsExampleDirectory, AnswersTheOptionsAndTouchesNothing) {
  const std::string usage(windowsHostTexts().usage);
  const std::string version = "zarpel " ZARPEL_VERSION "\r\n";
  struct Row {
    const char* commandText;
    unsigned long status;
    std::string out;
    std::string err;
  };
  const Row rows[] = {
      {" --help", 0, usage, ""},
      {" -h", 0, usage, ""},
      {"   --version", 0, version, ""},
      {" -V", 0, version, ""},
      {" --bogus", 2, "", "zarpel: unknown option: --bogus\r\nTry 'zarpel --help'.\r\n"},
      {" --help x", 2, "", "zarpel: unknown option: --help x\r\nTry 'zarpel --help'.\r\n"},
      {" -x", 2, "", "zarpel: unknown option: -x\r\nTry 'zarpel --help'.\r\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.commandText);
    DiskBbs bbs;
    const ExeResult result = runExe(row.commandText, bbs.root());
    EXPECT_EQ(result.status, row.status);
    EXPECT_EQ(result.out, row.out);
    EXPECT_EQ(result.err, row.err);
    EXPECT_FALSE(bbs.read("mail.in").has_value());
  }
}

// The names as the host has them: any letter case finds the request, blanks
// before the path are DOS's, "mail.in" is made spelled so, and an existing
// MAIL.IN is appended to, not joined by a second file.
TEST(WindowsExampleDirectory, FindsNamesInAnyCaseAndKeepsTheirSpelling) {
  struct Row {
    const char* what;
    const char* commandText;  // before the path
    const char* requestName;  // on disk
    std::optional<std::string> mailBefore;
    const char* mailName;  // on disk after the run
  };
  const std::string earlier = "SP QQ8OLD @ QQ2BBS\r\nantes\r\n\r\n/EX\r\n";
  const Row rows[] = {
      {"upper-case request", " ", "W_SERV01.IN", std::nullopt, "mail.in"},
      {"leading blanks", "    ", "w_serv01.in", std::nullopt, "mail.in"},
      {"existing MAIL.IN", " ", "w_serv01.in", earlier, "MAIL.IN"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    DiskBbs bbs;
    bbs.copyExamples();
    bbs.remove("request.in");
    bbs.write(row.requestName, exampleRequest("ARG @ QQ1BBS"));
    if (row.mailBefore) bbs.write(row.mailName, *row.mailBefore);

    const ExeResult result = runExe(row.commandText + bbs.path("w_serv01.in"), bbs.root());
    EXPECT_EQ(result.status, 0u);
    EXPECT_EQ(result.err, "");
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(bbs.root())) {
      const std::string name = entry.path().filename().string();
      if (name == "mail.in" || name == "MAIL.IN" || name == "Mail.In") names.push_back(name);
    }
    EXPECT_EQ(names, std::vector<std::string>{row.mailName});
    EXPECT_EQ(withoutDates(bbs.read(row.mailName).value_or("")),
              row.mailBefore.value_or("") + std::string(kExampleTypicalReply));
  }
}

// Another program holds "mail.in" open without sharing it: DOS's sharing
// violation, code 70, and the file stays as it was.
TEST(WindowsExampleDirectory, LeavesAFileThatAnotherProgramHoldsAlone) {
  DiskBbs bbs;
  bbs.copyExamples();
  bbs.write("w_serv01.in", exampleRequest("ARG @ QQ1BBS"));
  const std::string before = "SP QQ8OLD @ QQ2BBS\r\nantes\r\n\r\n/EX\r\n";
  bbs.write("mail.in", before);
  const std::wstring mailIn = std::filesystem::path(bbs.path("mail.in")).wstring();
  const HANDLE held = ::CreateFileW(mailIn.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);

  const ExeResult result = runExe(" " + bbs.path("w_serv01.in"), bbs.root());
  ::CloseHandle(held);
  EXPECT_EQ(result.status, 1u);
  EXPECT_EQ(result.out, "");
  expectErrorLine(result.err, "zarpel: error 70: Permission denied");
  EXPECT_EQ(bbs.read("mail.in"), before);
}

// The Windows BBS stops reading "mail.in" at its first end mark: a mark in
// the last 128 bytes becomes a line end where it stands, the bytes after it
// stay, and the reply begins a line of its own.
TEST(WindowsExampleDirectory, AMarkBeforeTheReplyBecomesALineEnd) {
  const std::string earlier = "SP QQ8OLD @ QQ2BBS\r\nantes\r\n/EX\r\n";
  struct Row {
    const char* what;
    std::string before;
    std::string after;  // what the run leaves before the reply
  };
  const Row rows[] = {
      {"a final mark", earlier + "\x1a", earlier + "\n"},
      {"another program's message behind the mark", earlier + "\x1a" + earlier, earlier + "\n" + earlier},
      {"a last line without its end", earlier + "/EX", earlier + "/EX\r\n"},
      {"a mark inside the last line", earlier + "typed: \x1a/AB", earlier + "typed: \n/AB\r\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    DiskBbs bbs;
    bbs.copyExamples();
    bbs.write("w_serv01.in", exampleRequest("ARG @ QQ1BBS"));
    bbs.write("mail.in", row.before);
    const ExeResult result = runExe(" " + bbs.path("w_serv01.in"), bbs.root());
    EXPECT_EQ(result.status, 0u);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(withoutDates(bbs.read("mail.in").value_or("")), row.after + std::string(kExampleTypicalReply));
  }
}

}  // namespace
}  // namespace zarpel::testing
