// Whatever the user's subject holds, the reply's address line holds only
// the words the server means, and the BBS stores every reply and notice as
// written: run through the real binary, read back as the BBS reads mail.in.

#include <gtest/gtest.h>

#include <string>

#include "support/bbs_run.h"
#include "support/posix/server_process.h"
#include "tools/import_check.h"

namespace zarpel::testing {
namespace {

const std::string kTable = "V QQ3XYZ.#BA.ARG.SOAM\r\nV QQ5XYZ.#SF.ARG.SOAM\r\n";

struct Answer {
  ProcessResult result;
  std::string mail;
};

Answer answer(const std::string& bbsCall, const std::string& subject, bool withTable = true) {
  DiskBbs bbs;
  bbs.write("ZARPel.cfg", bbsCall + "\r\n" + bbs.path("system") + "\r\n20\r\n");
  bbs.makeDirectory("system");
  if (withTable) bbs.write("system/hroute.sys", kTable);
  bbs.write("fbb/l_serv01.in", "SP ZARPEL < QQ4ABC\n" + subject + "\nHola\r\n\n/EX\n");
  Answer a{runBinary(ServerRun{{bbs.path("fbb/l_serv01.in")}, bbs.root(), std::nullopt}), ""};
  a.mail = bbs.read("mail.in").value_or("");
  return a;
}

std::string verdictOf(const CheckedMessage& message) {
  switch (message.verdict) {
    case Verdict::StoredWhole: return "stored whole";
    case Verdict::StoredOtherwise: return "stored otherwise: " + message.otherwiseReason;
    case Verdict::CutEarly: return "cut early: " + message.cutReason;
    case Verdict::Discarded: return "discarded: " + message.discardReason;
  }
  return "?";
}

TEST(ReplyAddress, IsOnlyWhatTheServerMeans) {
  struct Row {
    std::string subject;  // as the BBS writes it: at most 60 characters
    std::string bbsCall;
    std::string atBbs;  // where the BBS sends the reply; empty: kept on this BBS
  };
  const std::string key55(55, 'K');
  const Row rows[] = {
      {"ARG @ QQ1BBS", "QQ2BBS", "QQ1BBS"},
      {"ARG @ QQ1BBS < QQ9SYS", "QQ2BBS", "QQ1BBS"},
      {"ARG @ QQ1BBS $QQDUP1", "QQ2BBS", "QQ1BBS"},
      {"ARG @ QQ1BBS por favor", "QQ2BBS", "QQ1BBS"},
      {"ARG @ QQ1BBS.#CAPITAL.ARG", "QQ2BBS", "QQ1BBS"},
      {"ARG @ QQ1BBS.", "QQ2BBS", "QQ1BBS"},
      {"ARG @ QQ1BBS.#BA.ARG.SOAM", "QQ2BBS", "QQ1BBS.#BA.ARG.SOAM"},
      {"ARG @ QQ1BBS.#BA.ARG.SOAM.QQ2BBS.EU.XY", "QQ2BBS", "QQ1BBS.#BA.ARG.SOAM.QQ2BBS.EU"},
      {"ARG @ QQ1BBSXX", "QQ2BBS", "QQ2BBS"},
      {"ARG < QQ9SYS", "QQ2BBS", "QQ2BBS"},
      {"ARG @ <QQ9SYS", "QQ2BBS", "QQ2BBS"},
      {"ARG $ QQDUP1", "QQ2BBS", "QQ2BBS"},
      {"ARG @ .QQ1BBS", "QQ2BBS", "QQ2BBS"},
      {"ARG @ QQ1\xc9", "QQ2BBS", "QQ2BBS"},
      {"ARG @    ", "QQ2BBS", "QQ2BBS"},
      {"ARG", "QQ2BBS.#BA.ARG.SOAM", "QQ2BBS.#BA.ARG.SOAM"},
      {"ARG", "QQ2BBS.#BUENOSAIRES.ARG", "QQ2BBS"},
      {"ARG @ $X", "<QQ9SYS", ""},
      // A long key: the title line stays one piece.
      {key55, "QQ2BBS", "QQ2BBS"},
      {key55 + "KKKKK", "QQ2BBS", "QQ2BBS"},
      {key55 + " @ Q1", "QQ2BBS", "Q1"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE("subject '" + row.subject + "', bbsCall '" + row.bbsCall + "'");
    const Answer a = answer(row.bbsCall, row.subject);
    EXPECT_EQ(a.result.status, 0) << a.result.err;
    const ImportReading reading = readImportFile(a.mail);
    ASSERT_EQ(reading.messages.size(), 1u) << a.mail;
    const CheckedMessage& message = reading.messages[0];
    EXPECT_EQ(verdictOf(message), "stored whole");
    EXPECT_EQ(message.to, "QQ4ABC");
    EXPECT_EQ(message.atBbs, row.atBbs);
    EXPECT_EQ(message.from, "");
    EXPECT_EQ(message.bid, "");
    EXPECT_EQ(message.lines.front(), row.atBbs.empty() ? "SP QQ4ABC" : "SP QQ4ABC @ " + row.atBbs);
  }
}

// The notice reaches the sysop whatever the configuration calls the BBS.
TEST(NoticeAddressee, IsACallsignTheBbsTakes) {
  struct Row {
    std::string bbsCall;
    std::string to;
  };
  const Row rows[] = {
      {"QQ2BBS", "QQ2BBS"},      {"QQ2BBS.#BA.ARG.SOAM", "QQ2BBS"},
      {"QQ2BBSXX.#BA", "SYSOP"}, {"\"QQ2 BBS\"", "SYSOP"},
      {"<QQ9SYS", "SYSOP"},      {"", "SYSOP"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE("bbsCall '" + row.bbsCall + "'");
    const Answer a = answer(row.bbsCall, "ARG @ QQ1BBS", false);
    EXPECT_EQ(a.result.status, 1);
    const ImportReading reading = readImportFile(a.mail);
    ASSERT_EQ(reading.messages.size(), 1u) << a.mail;
    EXPECT_EQ(verdictOf(reading.messages[0]), "stored whole");
    EXPECT_EQ(reading.messages[0].to, row.to);
    EXPECT_EQ(reading.messages[0].atBbs, "");
    EXPECT_EQ(reading.messages[0].title, kNoticeBody[0]);
  }
}

}  // namespace
}  // namespace zarpel::testing
