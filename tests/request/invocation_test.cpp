#include "request/invocation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dos_path.h"
#include "run/run_server.h"
#include "support/bbs_run.h"
#include "support/fake_platform.h"

namespace zarpel {
namespace {

using testing::FakePlatform;
using testing::kBanner;
using testing::kFakeTexts;

// Leading spaces are dropped, and the text ends at the first CR or NUL: "a.txt\rb.txt" gives
// "A.TXT". Tabs and trailing spaces belong to the path, so "\t" is a path while "   " is none.
TEST(RequestPath, FromTheCommandText) {
  struct Row {
    std::string command;
    std::string path;
  };
  // The NUL row passes its length, 3, since a plain literal would stop at "a" and never test the
  // cut. Bytes such as \xe9, '{' and '~' must come through upper-casing unchanged.
  const std::vector<Row> rows = {
      {"", ""},
      {"   ", ""},
      {"\r", ""},
      {"  \r", ""},
      {"  c:\\bbs\\req\\m01.txt", "C:\\BBS\\REQ\\M01.TXT"},
      {"c:\\bbs\\req\\m01.txt\r", "C:\\BBS\\REQ\\M01.TXT"},
      {"A.TXT B.TXT", "A.TXT B.TXT"},
      {"a.txt  ", "A.TXT  "},
      {"\ta.txt", "\tA.TXT"},
      {"\t", "\t"},
      {"a.txt\rb.txt", "A.TXT"},
      {std::string("a\0b", 3), "A"},
      {"\xe9t\xe9.txt", "\xe9T\xe9.TXT"},
      {"{az}~", "{AZ}~"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE("command '" + row.command + "'");
    // The name rules upper-case the path as written.
    EXPECT_EQ(dosUpperCased(requestSpellingOf(row.command)), row.path);
  }
  // Without dosUpperCased the path keeps its case, its slashes and its trailing space.
  EXPECT_EQ(requestSpellingOf("  /var/fbb/l_serv01.in "), "/var/fbb/l_serv01.in ");
}

TEST(Invocation, EmptyCommandPrintsTheBanner) {
  FakePlatform fake;
  const Invocation invocation = checkInvocation("  ", fake.console, kFakeTexts);
  EXPECT_EQ(invocation.requestPath, std::nullopt);
  EXPECT_EQ(invocation.status, 0);
  EXPECT_EQ(fake.console.out, kBanner);
}

TEST(Invocation, CommandWithAPathPrintsNothing) {
  FakePlatform fake;
  EXPECT_EQ(checkInvocation(" req.in", fake.console, kFakeTexts).requestPath, "req.in");
  EXPECT_EQ(fake.console.out, "");
}

// The banner, the usage, the version and an unknown option look at no
// file, not even the configuration; anything else is a request path.
TEST(Invocation, WholeRun) {
  const std::string version = "zarpel " ZARPEL_VERSION "<end>\r\n";
  const std::string tryHelp = "Try 'zarpel --help'.\n";
  struct Row {
    std::string command;
    std::string out;
    std::string err;
    int status;
    bool request;  // a path: the bell of the missing file's notice, or nothing
  };
  const Row rows[] = {
      {"", std::string(kBanner), "", 0, false},
      {"   ", std::string(kBanner), "", 0, false},
      {"--help", std::string(kFakeTexts.usage), "", 0, false},
      {"-h", std::string(kFakeTexts.usage), "", 0, false},
      {" --help", std::string(kFakeTexts.usage), "", 0, false},
      {"--help\r", std::string(kFakeTexts.usage), "", 0, false},
      {"--version", version, "", 0, false},
      {"-V", version, "", 0, false},
      {"  -V", version, "", 0, false},
      {"--help x", "", "zarpel: unknown option: --help x\n" + tryHelp, 2, false},
      {"--bogus", "", "zarpel: unknown option: --bogus\n" + tryHelp, 2, false},
      {"-x", "", "zarpel: unknown option: -x\n" + tryHelp, 2, false},
      {"-", "", "zarpel: unknown option: -\n" + tryHelp, 2, false},
      {"-v", "", "zarpel: unknown option: -v\n" + tryHelp, 2, false},
      {"--HELP", "", "zarpel: unknown option: --HELP\n" + tryHelp, 2, false},
      {"--help ", "", "zarpel: unknown option: --help \n" + tryHelp, 2, false},
      // Its control bytes cannot split the line the BBS logs.
      {"-\x1b[2J\x7f\tq\nzarpel: x", "", "zarpel: unknown option: -\\x1b[2J\\x7f\\x09q\\x0azarpel: x\n" + tryHelp, 2,
       false},
      {"\t", "", "zarpel: error 64: Bad file name: \\x09\n", 1, true},
      {"\t--help", "", "zarpel: error 64: Bad file name: \\x09--help\n", 1, true},
      {"x-help", "\x07", "zarpel: error 53: File not found: C:\\BBS\\X-HELP\n", 1, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE("command '" + row.command + "'");
    FakePlatform fake;
    fake.memory.setCurrentDirectory("\\BBS");
    fake.memory.addFile("C:\\BBS\\ZARPEL.CFG", "QQ2BBS\r\nC:\\BBS\\SYSTEM\r\n20\r\n");
    Platform platform = fake.platform(row.command);
    EXPECT_EQ(runServer(platform), row.status);
    EXPECT_EQ(fake.console.out, row.out);
    EXPECT_EQ(fake.console.err, row.err);
    EXPECT_EQ(fake.files.calls() == 0, !row.request);
    if (!row.request) {
      EXPECT_FALSE(fake.memory.exists("C:\\BBS\\MAIL.IN"));
    }
  }
}

}  // namespace
}  // namespace zarpel
