/*
 * Checks how the BBS's configuration file is read and what the setup check says about a setup,
 * good or spoilt. The first test calls readBbsConfig on a text; the others run the check as a
 * process and judge it by its exit status and printed lines. MadeUpBbs lays a working setup on
 * disk, a test or table row may then change it, and check() runs over the result. Status 0 means
 * that the setup lines up, 1 that something in it failed or the configuration could not be read, 2
 * that the program was called wrongly.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/posix/server_process.h"
#include "tools/setup_check.h"

namespace zarpel::testing {
namespace {

namespace fs = std::filesystem;
using tool::BbsConfig;
using tool::readBbsConfig;

TEST(BbsConfigFile, IsReadAsTheBbsReadsIt) {
  const BbsConfig config = readBbsConfig(
      "# callsign = QQ0OLD\n"
      "   # sdir = /old\n"
      "CALLSIGN = QQ2BBS.#BA.ARG.SOAM\r\n"
      "Serv = zarpel-x old Route requests\n"
      "servers = ZARPEL zarpel Route requests\n"
      "server = QQ0SRV other\n"
      "datadir = \"/var/lib/bbs\"\n"
      "sdirectory=/usr/lib/bbs/server\n"
      "import = /usr/lib/bbs/server/mail.in\n"
      "no equals sign here\n");

  // Stops the test if a value is missing, since the lines below dereference all four.
  ASSERT_TRUE(config.callsign && config.data && config.serverDir && config.import);
  EXPECT_EQ(config.callsign->value, "QQ2BBS.#BA.ARG.SOAM");
  EXPECT_EQ(config.callsign->line, 3u);
  EXPECT_EQ(config.data->value, "/var/lib/bbs");
  EXPECT_EQ(config.serverDir->value, "/usr/lib/bbs/server");
  EXPECT_EQ(config.import->value, "/usr/lib/bbs/server/mail.in");
  // 'zarpel-x' is cut to ZARPEL: the later line of that name wins.
  ASSERT_EQ(config.servers.size(), 2u);
  EXPECT_EQ(config.servers[0].name, "ZARPEL");
  EXPECT_EQ(config.servers[0].program, "zarpel");
  EXPECT_EQ(config.servers[0].line, 5u);
  EXPECT_EQ(config.servers[0].overridden, std::vector<std::size_t>{4});
  EXPECT_EQ(config.servers[1].name, "QQ0SRV");
}

// A made-up BBS: its configuration file, a server directory with the server
// and ZARPel.cfg, a data directory with the route table.
struct MadeUpBbs {
  MadeUpBbs() {
    bbs_.write("data/hroute.sys", "V QQ3XYZ.#BA.ARG.SOAM\r\nV QQ5XYZ.#SF.ARG.SOAM\r\n");
    bbs_.makeDirectory("server");
    // The server directory has to exist first, as copy_file makes no directories. It copies the
    // file's permissions too, so the program can be run in its new place.
    fs::copy_file(ZARPEL_BINARY, bbs_.path("server/zarpel"));
    config("QQ2BBS", bbs_.path("data"));
    fbbConf(fbbLines());
  }

  // The positions matter: withLine changes a line by its index, 3 for the server, 4 for data, 5
  // for sdir and 6 for import, and one row takes back() for the import line. A line added in the
  // middle shifts them.
  std::vector<std::string> fbbLines() const {
    return {"# the BBS's configuration",
            "callsign = QQ2BBS.#BA.ARG.SOAM",
            "sysop = QQ9SYS",
            "server = ZARPEL zarpel Route requests",
            "data = " + bbs_.path("data"),
            "sdir = \"" + bbs_.path("server") + "\"",
            "import = " + bbs_.path("server/mail.in")};
  }
  void fbbConf(const std::vector<std::string>& lines) const {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    bbs_.write("etc/fbb.conf", text);
  }
  // Of the three values, one to a line, the last stays 20 in every call; the row with two values
  // writes the file itself.
  void config(const std::string& call, const std::string& dir) const {
    bbs_.write("server/ZARPel.cfg", call + "\r\n" + dir + "\r\n20\r\n");
  }
  // Runs ZARPEL_TRY_BINARY, while the program in the server directory is a copy of ZARPEL_BINARY:
  // that copy belongs to the setup being checked and is not the checker.
  ProcessResult check() const {
    return runBinary(ServerRun{{"--check", bbs_.path("etc/fbb.conf")}, "", std::nullopt, ZARPEL_TRY_BINARY});
  }

  DiskBbs bbs_;
};

// The change that puts `line` in the place of line `at` (from 0) of fbb.conf.
std::function<void(MadeUpBbs&)> withLine(std::size_t at, std::string line) {
  // Captures by value, because the function is kept in a table and called after withLine has
  // returned. It starts from fbbLines() of the tree it is given, so an earlier change to fbb.conf
  // is undone: of two such calls, the second alone shows.
  return [at, line](MadeUpBbs& t) {
    std::vector<std::string> lines = t.fbbLines();
    lines[at] = line;
    t.fbbConf(lines);
  };
}

class SetupCheck : public ::testing::Test {
 protected:
  MadeUpBbs tree_;
};

TEST_F(SetupCheck, AGoodSetupLinesUpAndIsAnswered) {
  const ProcessResult result = tree_.check();
  EXPECT_EQ(result.status, 0) << result.out << result.err;
  EXPECT_EQ(result.out.find("FAIL"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("answered with 1 message that the BBS would store whole, to QQ4ABC @ QQ2BBS"),
            std::string::npos)
      << result.out;
  EXPECT_NE(result.out.find("the setup lines up."), std::string::npos) << result.out;
  EXPECT_FALSE(tree_.bbs_.read("server/mail.in")) << "the real server directory is not written";
}

TEST(SetupCheckRows, LinkedMailInAndSpellingsOfTheBbsLineUp) {
  struct Row {
    const char* what;
    std::function<void(MadeUpBbs&)> change;
  };
  const std::vector<Row> rows = {
      {"mail.in a link to the import file elsewhere",
       [](MadeUpBbs& t) {
         t.bbs_.makeDirectory("mail");
         // The link points at a file that does not exist; just its directory was made. The two
         // paths have to be matched without a mail.in to look at.
         fs::create_symlink(t.bbs_.path("mail/mail.in"), t.bbs_.path("server/mail.in"));
         std::vector<std::string> lines = t.fbbLines();
         lines.back() = "import = " + t.bbs_.path("mail/mail.in");
         t.fbbConf(lines);
       }},
      {"the table's directory in DOS form, other letter case",
       [](MadeUpBbs& t) {
         // For a tree at /tmp/x this gives C:\tmp\x\DATA, while the directory on disk is
         // /tmp/x/data. Drive, slashes and letter case differ and must still line up, as must the
         // call in small letters.
         std::string dos = "C:" + t.bbs_.path("DATA");
         for (char& c : dos) c = c == '/' ? '\\' : c;
         t.config("qq2bbs", dos);
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // A new tree for each row keeps one row's change out of the next.
    MadeUpBbs fresh;
    row.change(fresh);
    const ProcessResult result = fresh.check();
    EXPECT_EQ(result.status, 0) << result.out << result.err;
  }
}

// One row per way a setup fails to line up with the BBS's configuration.
TEST(SetupCheckRows, EachMismatchIsNamed) {
  struct Row {
    const char* what;
    std::function<void(MadeUpBbs&)> change;
    const char* said;  // in the FAIL line
  };
  const std::vector<Row> rows = {
      {"no server line", withLine(3, "# no server"), "no server line declares zarpel"},
      {"a name of five characters", withLine(3, "server = ZARPE zarpel Route requests"), "the name has 5 characters"},
      {"the last line of the name wins",
       [](MadeUpBbs& t) {
         // Both lines declare ZARPEL, but only the first names a program that exists. A complaint
         // about zarpel2 therefore shows that the later line was used.
         std::vector<std::string> lines = t.fbbLines();
         lines.push_back("server = ZARPEL zarpel2 Route requests");
         t.fbbConf(lines);
       },
       "zarpel2: missing"},
      {"no program in the server directory", [](MadeUpBbs& t) { fs::remove(t.bbs_.path("server/zarpel")); },
       "zarpel: missing"},
      {"a program nobody may run", [](MadeUpBbs& t) { fs::permissions(t.bbs_.path("server/zarpel"), fs::perms(0644)); },
       "not a program this user may run"},
      {"no ZARPel.cfg", [](MadeUpBbs& t) { fs::remove(t.bbs_.path("server/ZARPel.cfg")); }, "no ZARPel.cfg in"},
      {"ZARPel.cfg of two values", [](MadeUpBbs& t) { t.bbs_.write("server/ZARPel.cfg", "QQ2BBS\r\n/x\r\n"); },
       "holds 2 of its three values"},
      {"another call", [](MadeUpBbs& t) { t.config("QQ7BBS", t.bbs_.path("data")); },
       "ZARPel.cfg names the call 'QQ7BBS', the BBS is QQ2BBS"},
      {"another table directory",
       [](MadeUpBbs& t) {
         // A table is put there as well, so what is wrong is the directory and not a missing file.
         // The relative 'system' counts from the server directory.
         t.bbs_.write("server/system/hroute.sys", "V QQ3XYZ.#BA.ARG.SOAM\r\n");
         t.config("QQ2BBS", "system");
       },
       "is not the BBS's data directory"},
      {"no route table yet", [](MadeUpBbs& t) { fs::remove(t.bbs_.path("data/hroute.sys")); }, "no hroute.sys in"},
      {"a data directory whose requests the name rules refuse",
       [](MadeUpBbs& t) {
         // The directory, ZARPel.cfg and fbb.conf move together; if one stayed behind, the row
         // would fail over differing paths and not over the refused name. withLine is called in
         // here because the path is known only once the tree exists.
         fs::rename(t.bbs_.path("data"), t.bbs_.path("my.data.d"));
         t.config("QQ2BBS", t.bbs_.path("my.data.d"));
         withLine(4, "data = " + t.bbs_.path("my.data.d"))(t);
       },
       "are refused by the server: 'zarpel: error 64: Bad file name"},
      {"no import line", withLine(6, "# import"), "no import line"},
      {"the import file elsewhere", withLine(6, "import = /var/spool/bbs/mail.in"), "the BBS imports that file"},
      {"the import file spelled otherwise than the server creates it",
       [](MadeUpBbs& t) { withLine(6, "import = " + t.bbs_.path("server/MAIL.IN"))(t); }, "the BBS imports that file"},
      {"no sdir line", withLine(5, "# sdir"), "no sdir line"},
      {"a directory that is not there", withLine(5, "sdir = /nonexistent/server"), "not a directory"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    MadeUpBbs fresh;
    row.change(fresh);
    const ProcessResult result = fresh.check();
    EXPECT_EQ(result.status, 1) << result.out << result.err;
    EXPECT_NE(result.out.find(std::string("FAIL  ")), std::string::npos) << result.out;
    const std::size_t at = result.out.find(row.said);
    EXPECT_NE(at, std::string::npos) << result.out;
    if (at != std::string::npos) {
      // The nearest 'FAIL  ' before the found text must stand at the start of that text's line. In
      // "ok\nFAIL  zarpel: missing" the text is at 9, FAIL at 3 and the line feed at 2, so 3 == 2
      // + 1. On the first line rfind gives npos, and npos + 1 wraps to 0, the right start.
      EXPECT_EQ(result.out.rfind("FAIL  ", at), result.out.rfind('\n', at) + 1) << "on a FAIL line:\n" << result.out;
    }
  }
}

// Rights mean nothing to root, who may write anywhere.
TEST_F(SetupCheck, AServerDirectoryTheUserMayNotWriteIsNamed) {
  if (geteuid() == 0) GTEST_SKIP() << "root may write in any directory";
  fs::permissions(tree_.bbs_.path("server"), fs::perms(0555));
  const ProcessResult result = tree_.check();
  // The write right comes back before the expectations, as entries of a 0555 directory cannot be
  // removed by an ordinary user, and the tree has to be cleared away afterwards.
  fs::permissions(tree_.bbs_.path("server"), fs::perms(0755));
  EXPECT_EQ(result.status, 1) << result.out;
  EXPECT_NE(result.out.find("may not write in it, so mail.in cannot be created there"), std::string::npos)
      << result.out;
}

TEST(SetupCheckUse, AMissingConfigurationFileFailsAndWrongUseIsTwo) {
  const ProcessResult missing =
      runBinary(ServerRun{{"--check", "/nonexistent/fbb.conf"}, "", std::nullopt, ZARPEL_TRY_BINARY});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.out.find("FAIL  cannot read the BBS's configuration file /nonexistent/fbb.conf"), std::string::npos)
      << missing.out;
  // Two modes at once are wrong use; status 2 keeps that apart from 1, a check that ran and
  // failed.
  const ProcessResult both = runBinary(ServerRun{{"--check", "--dir", "/tmp"}, "", std::nullopt, ZARPEL_TRY_BINARY});
  EXPECT_EQ(both.status, 2) << both.out << both.err;
}

}  // namespace
}  // namespace zarpel::testing
