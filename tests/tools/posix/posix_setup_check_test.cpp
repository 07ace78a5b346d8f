#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/posix/server_process.h"
#include "tools/setup_check.h"
#include "tools/try_run.h"

namespace zarpel::testing {
namespace {

namespace fs = std::filesystem;
using tool::BbsConfig;
using tool::readBbsConfig;

TEST(BbsConfigFile, IsReadAsTheBbsReadsIt) {
  const BbsConfig config = readBbsConfig(
      "# callsign = QQ0OLD\n"
      "   # sdir = /old\n"
      "CALLSIGN = QQ2BBS.#BA.ARG.SOAM\n"
      "Serv = zarpel-x old Route requests\n"
      "servers = ZARPEL zarpel Route requests\n"
      "server = QQ0SRV other\n"
      "datadir = \"/var/lib/bbs\"\n"
      "sdirectory=/usr/lib/bbs/server\n"
      "import = /usr/lib/bbs/server/mail.in \n"
      "no equals sign here\n");

  ASSERT_TRUE(config.callsign && config.data && config.serverDir && config.import);
  EXPECT_EQ(config.callsign->value, "QQ2BBS.#BA.ARG.SOAM");
  EXPECT_EQ(config.callsign->line, 3u);
  EXPECT_EQ(config.data->value, "/var/lib/bbs");
  EXPECT_EQ(config.serverDir->value, "/usr/lib/bbs/server");
  // The BBS keeps what follows the '=' and its blanks, trailing blanks too.
  EXPECT_EQ(config.import->value, "/usr/lib/bbs/server/mail.in ");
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
  void config(const std::string& call, const std::string& dir) const {
    bbs_.write("server/ZARPel.cfg", call + "\r\n" + dir + "\r\n20\r\n");
  }
  // An fbbgetconf on the PATH that answers each key from `answers`
  // ("key=value" lines, the value as the BBS holds it).
  void fbbGetConf(const std::string& answers) {
    bbs_.write("bin/answers", answers);
    bbs_.write("bin/fbbgetconf", "#!/bin/sh\n# -f FILE KEY...\nshift 2\nfor key; do sed -n \"s/^$key=//p\" " +
                                     bbs_.path("bin/answers") + "; done\n");
    fs::permissions(bbs_.path("bin/fbbgetconf"), fs::perms(0755));
    path_ = bbs_.path("bin") + ":" + path_;
  }
  ProcessResult check() const {
    ServerRun run{{"--check", bbs_.path("etc/fbb.conf")}, "", std::nullopt, ZARPEL_TRY_BINARY};
    run.path = path_;
    return runBinary(run);
  }

  DiskBbs bbs_;
  std::string path_ = "/usr/bin:/bin";
};

// Whether an fbbgetconf of this machine would answer for the test's BBS.
bool machineHasFbbGetConf() { return tool::findFbbGetConf().has_value(); }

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

// One row per setup: the change to the made-up BBS, the verdict (0 lines
// up, 1 does not), and what the check says of it, on a line of its kind.
struct SetupRow {
  const char* what;
  std::function<void(MadeUpBbs&)> change;
  int status;
  const char* kind;  // "ok    ", "note  " or "FAIL  "
  std::string said;
  bool needsNoFbbGetConf = false;
};

void runRows(const std::vector<SetupRow>& rows) {
  for (const SetupRow& row : rows) {
    SCOPED_TRACE(row.what);
    if (row.needsNoFbbGetConf && machineHasFbbGetConf()) continue;
    MadeUpBbs fresh;
    row.change(fresh);
    const ProcessResult result = fresh.check();
    EXPECT_EQ(result.status, row.status) << result.out << result.err;
    EXPECT_EQ(result.out.find("FAIL  ") == std::string::npos, row.status == 0) << result.out;
    const std::size_t at = result.out.find(row.said);
    EXPECT_NE(at, std::string::npos) << result.out;
    if (at != std::string::npos) {
      EXPECT_EQ(result.out.rfind(row.kind, at), result.out.rfind('\n', at) + 1) << "on a '" << row.kind << "' line:\n"
                                                                                << result.out;
    }
  }
}

// The minimal sample configuration of the BBS: no sdir, no import line.
std::vector<std::string> minimalLines(const MadeUpBbs& t) {
  return {"callsign = QQ2BBS.#BA.ARG.SOAM", "server = ZARPEL zarpel Route requests", "data = " + t.bbs_.path("data")};
}

TEST(SetupCheckRows, SetupsThatTheBbsAnswersLineUp) {
  const std::vector<SetupRow> rows = {
      {"mail.in a link to the import file elsewhere",
       [](MadeUpBbs& t) {
         t.bbs_.makeDirectory("mail");
         fs::create_symlink(t.bbs_.path("mail/mail.in"), t.bbs_.path("server/mail.in"));
         withLine(6, "import = " + t.bbs_.path("mail/mail.in"))(t);
       },
       0, "ok    ", "the file the server appends to"},
      {"the table's directory in DOS form, other letter case",
       [](MadeUpBbs& t) {
         std::string dos = "C:" + t.bbs_.path("DATA");
         for (char& c : dos) c = c == '/' ? '\\' : c;
         t.config("qq2bbs", dos);
       },
       0, "ok    ", "is the BBS's data directory"},
      {"a relative table directory, read from the server directory",
       [](MadeUpBbs& t) { t.config("QQ2BBS", "../data/"); }, 0, "ok    ", "table directory '../data/' taken from"},
      {"a relative table directory, DOS form", [](MadeUpBbs& t) { t.config("QQ2BBS", "..\\DATA"); }, 0, "ok    ",
       "answered with 1 message"},
      {"the BBS's minimal sample, its defaults from fbbgetconf",
       [](MadeUpBbs& t) {
         t.fbbConf(minimalLines(t));
         t.fbbGetConf("callsign=QQ2BBS.#BA.ARG.SOAM\ndata=" + t.bbs_.path("data") + "\nsdir=" + t.bbs_.path("server") +
                      "\nimport=" + t.bbs_.path("server/mail.in") + "\n");
       },
       0, "ok    ", "sdir = " + std::string() + "/"},
      {"a call with an SSID in ZARPel.cfg", [](MadeUpBbs& t) { t.config("QQ2BBS-1", t.bbs_.path("data")); }, 0,
       "note  ", "the BBS's call QQ2BBS with an SSID"},
      {"no call in ZARPel.cfg", [](MadeUpBbs& t) { t.config("", t.bbs_.path("data")); }, 0, "note  ",
       "ZARPel.cfg names no call"},
      {"sdir with a blank at its end, which the shell drops",
       [](MadeUpBbs& t) { withLine(5, "sdir = " + t.bbs_.path("server") + " ")(t); }, 0, "note  ",
       "ends in a blank, which the BBS keeps; the shell"},
      {"an existing mail.in copied, the reply read alone",
       [](MadeUpBbs& t) { t.bbs_.write("server/mail.in", "SP QQ0OLD\r\nold\r\nno end mark\r\n"); }, 0, "ok    ",
       "answered with 1 message that the BBS would store whole"},
  };
  runRows(rows);
}

// One row per way a setup fails to line up with the BBS's configuration.
TEST(SetupCheckRows, EachMismatchIsNamed) {
  const std::vector<SetupRow> rows = {
      {"no server line", withLine(3, "# no server"), 1, "FAIL  ", "no server line declares zarpel"},
      {"a name of five characters", withLine(3, "server = ZARPE zarpel Route requests"), 1, "FAIL  ",
       "the name has 5 characters"},
      {"the last line of the name wins",
       [](MadeUpBbs& t) {
         std::vector<std::string> lines = t.fbbLines();
         lines.push_back("server = ZARPEL zarpel2 Route requests");
         t.fbbConf(lines);
       },
       1, "FAIL  ", "zarpel2: missing"},
      {"no program in the server directory", [](MadeUpBbs& t) { fs::remove(t.bbs_.path("server/zarpel")); }, 1,
       "FAIL  ", "zarpel: missing"},
      {"a program nobody may run", [](MadeUpBbs& t) { fs::permissions(t.bbs_.path("server/zarpel"), fs::perms(0644)); },
       1, "FAIL  ", "not a program this user may run"},
      {"no ZARPel.cfg", [](MadeUpBbs& t) { fs::remove(t.bbs_.path("server/ZARPel.cfg")); }, 1, "FAIL  ",
       "no ZARPel.cfg in"},
      {"ZARPel.cfg of two values", [](MadeUpBbs& t) { t.bbs_.write("server/ZARPel.cfg", "QQ2BBS\r\n/x\r\n"); }, 1,
       "FAIL  ", "holds 2 of its three values"},
      {"another call", [](MadeUpBbs& t) { t.config("QQ7BBS", t.bbs_.path("data")); }, 1, "FAIL  ",
       "ZARPel.cfg names the call 'QQ7BBS', the BBS is QQ2BBS"},
      {"another table directory",
       [](MadeUpBbs& t) {
         t.bbs_.write("server/system/hroute.sys", "V QQ3XYZ.#BA.ARG.SOAM\r\n");
         t.config("QQ2BBS", "system");
       },
       1, "FAIL  ", "is not the BBS's data directory"},
      {"no route table yet", [](MadeUpBbs& t) { fs::remove(t.bbs_.path("data/hroute.sys")); }, 1, "FAIL  ",
       "no hroute.sys in"},
      {"a data directory whose requests the name rules refuse",
       [](MadeUpBbs& t) {
         fs::rename(t.bbs_.path("data"), t.bbs_.path("my.data.d"));
         t.config("QQ2BBS", t.bbs_.path("my.data.d"));
         withLine(4, "data = " + t.bbs_.path("my.data.d"))(t);
       },
       1, "FAIL  ", "are refused by the server: 'zarpel: error 64: Bad file name"},
      {"the import file elsewhere", withLine(6, "import = /var/spool/bbs/mail.in"), 1, "FAIL  ",
       "the BBS imports that file"},
      {"the import file with a blank at its end",
       [](MadeUpBbs& t) { withLine(6, "import = " + t.bbs_.path("server/mail.in") + " ")(t); }, 1, "FAIL  ",
       "ends in a blank, which the BBS keeps: it imports the file 'mail.in '"},
      {"the import file with a blank at its end, from fbbgetconf",
       [](MadeUpBbs& t) {
         t.fbbGetConf("callsign=QQ2BBS\ndata=" + t.bbs_.path("data") + "\nsdir=" + t.bbs_.path("server") +
                      "\nimport=" + t.bbs_.path("server/mail.in") + " \n");
       },
       1, "FAIL  ", "ends in a blank, which the BBS keeps"},
      {"the import file spelled MAIL.IN, none there",
       [](MadeUpBbs& t) { withLine(6, "import = " + t.bbs_.path("server/MAIL.IN"))(t); }, 1, "FAIL  ",
       "replies are lost whenever the BBS has just imported and deleted the file"},
      {"the import file spelled MAIL.IN, one there at the moment",
       [](MadeUpBbs& t) {
         t.bbs_.write("server/MAIL.IN", "");
         withLine(6, "import = " + t.bbs_.path("server/MAIL.IN"))(t);
       },
       1, "FAIL  ", "replies are lost whenever the BBS has just imported and deleted the file"},
      {"a MAIL.IN beside the mail.in that the BBS imports", [](MadeUpBbs& t) { t.bbs_.write("server/MAIL.IN", ""); }, 1,
       "FAIL  ", "the server appends to that one, which the BBS does not import"},
      {"a directory as the import file",
       [](MadeUpBbs& t) {
         t.bbs_.makeDirectory("spool");
         withLine(6, "import = " + t.bbs_.path("spool"))(t);
       },
       1, "FAIL  ", "a directory, which the BBS cannot import"},
      {"the data directory with a blank at its end",
       [](MadeUpBbs& t) { withLine(4, "data = " + t.bbs_.path("data") + " ")(t); }, 1, "FAIL  ",
       "ends in a blank, which the BBS keeps: no such directory"},
      {"a blank inside sdir", [](MadeUpBbs& t) { withLine(5, "sdir = " + t.bbs_.path("my server"))(t); }, 1, "FAIL  ",
       "holds a blank, and the BBS's 'cd"},
      {"the minimal sample without fbbgetconf: the defaults of an install under /usr",
       [](MadeUpBbs& t) { t.fbbConf(minimalLines(t)); }, 1, "note  ",
       "the built-in defaults of a BBS installed under /usr are assumed: sdir = /usr/lib/fbb/server "
       "(/usr/local/lib/fbb/server under /usr/local); import = /var/ax25/fbb/mail/mail.in "
       "(/usr/local/var/ax25/fbb/mail/mail.in under /usr/local)",
       true},
      {"a directory that is not there", withLine(5, "sdir = /nonexistent/server"), 1, "FAIL  ", "not a directory"},
  };
  runRows(rows);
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
  struct Row {
    std::vector<std::string> args;
    std::string err;
  };
  const Row rows[] = {
      {{"--check", "--dir", "/tmp"}, "zarpel-try: --check runs the program that the BBS's configuration names"},
      {{"--bogus"}, "zarpel-try: unknown option: --bogus\nTry 'zarpel-try --help'.\n"},
      {{"--keep=yes"}, "zarpel-try: unknown option: --keep=yes\n"},
      {{"--dir", ""}, "zarpel-try: no directory ''\n"},
      {{"--dir"}, "zarpel-try: option --dir needs a value\n"},
      {{"--server", ""}, "zarpel-try: cannot run the server ''\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.args.front() + (row.args.size() > 1 ? " " + row.args[1] : ""));
    const ProcessResult result = runBinary(ServerRun{row.args, "", std::nullopt, ZARPEL_TRY_BINARY});
    EXPECT_EQ(result.status, 2) << result.out << result.err;
    EXPECT_EQ(result.err.rfind(row.err, 0), 0u) << result.err;
    EXPECT_EQ(result.out, "");
  }
}

// The messages a server directory's mail.in held before are the BBS's, not
// the run's: they are not listed, and a broken one does not fail the try.
TEST(ZarpelTry, ReadsOnlyWhatTheRunAdded) {
  DiskBbs bbs;
  bbs.copyExamples();
  bbs.write("mail.in", "SP QQ0OLD\r\nan old message without its end\r\n");
  const ProcessResult result = runBinary(ServerRun{{"--dir", bbs.root()}, "", std::nullopt, ZARPEL_TRY_BINARY});
  EXPECT_EQ(result.status, 0) << result.out << result.err;
  EXPECT_EQ(result.out.find("QQ0OLD"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("(the 43 bytes it held before, copied from the directory, are not listed), 2 messages"),
            std::string::npos)
      << result.out;
  EXPECT_NE(result.out.find("the BBS would store 2 of 2 messages whole."), std::string::npos) << result.out;
  EXPECT_EQ(*bbs.read("mail.in"), "SP QQ0OLD\r\nan old message without its end\r\n") << "the directory is only read";
}

}  // namespace
}  // namespace zarpel::testing
