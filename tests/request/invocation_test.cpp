#include "request/invocation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dos_path.h"
#include "run/run_server.h"
#include "support/fake_platform.h"

namespace zarpel {
namespace {

using testing::FakePlatform;

TEST(RequestPath, FromTheCommandText) {
  struct Row {
    std::string command;
    std::string path;
  };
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
  EXPECT_EQ(requestSpellingOf("  /var/fbb/l_serv01.in "), "/var/fbb/l_serv01.in ");
}

TEST(Invocation, EmptyCommandPrintsTheBanner) {
  FakePlatform fake;
  EXPECT_EQ(checkInvocation("  ", fake.console), std::nullopt);
  const std::string& out = fake.console.out;
  std::vector<std::string> lines;
  std::size_t from = 0;
  for (std::size_t end; (end = out.find("\r\n", from)) != std::string::npos; from = end + 2) {
    lines.push_back(out.substr(from, end - from));
  }
  EXPECT_EQ(from, out.size()) << "every line ends in CR LF";
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(lines[1], "ZARPEL 1.0  SERVIDOR DE RUTEOS");
  EXPECT_FALSE(lines[2].empty());
  EXPECT_EQ(lines[3], "");
  EXPECT_EQ(lines[4], " Lo siento, este programa es solo usable desde el FBB-BBS");
  EXPECT_EQ(lines[5], "");
  EXPECT_EQ(lines[6], "");
  EXPECT_EQ(out, banner());
}

TEST(Invocation, CommandWithAPathPrintsNothing) {
  FakePlatform fake;
  EXPECT_EQ(checkInvocation(" req.in", fake.console), "req.in");
  EXPECT_EQ(fake.console.out, "");
}

// The banner, the usage and the version look at no file, not even the
// configuration, and end with status 0; anything else is a request path.
TEST(Invocation, WholeRun) {
  struct Row {
    const char* command;
    std::string_view out;
    bool request;  // a path: the bell of the missing file's notice, or nothing
  };
  for (const Row row : {Row{"", banner(), false}, Row{"   ", banner(), false}, Row{"--help", usage(), false},
                        Row{"--version", versionLine(), false}, Row{"\t", "", true}, Row{" --help", usage(), false},
                        Row{"--help x", "\x07", true}}) {
    SCOPED_TRACE(::testing::Message() << "command '" << row.command << "'");
    FakePlatform fake;
    fake.memory.setCurrentDirectory("\\BBS");
    fake.memory.addFile("C:\\BBS\\ZARPEL.CFG", "QQ2BBS\r\nC:\\BBS\\SYSTEM\r\n20\r\n");
    Platform platform = fake.platform(row.command);
    const int status = runServer(platform);
    EXPECT_EQ(fake.console.out, row.out);
    EXPECT_EQ(fake.files.calls() == 0, !row.request);
    EXPECT_EQ(status == 0, !row.request);
    if (!row.request) {
      EXPECT_FALSE(fake.memory.exists("C:\\BBS\\MAIL.IN"));
    }
  }
  EXPECT_EQ(versionLine(), "zarpel " ZARPEL_VERSION "\n");
  EXPECT_NE(usage().find("man zarpel"), std::string_view::npos);
}

}  // namespace
}  // namespace zarpel
