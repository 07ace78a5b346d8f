#include "request/bbs_address.h"

#include <gtest/gtest.h>

#include <string>

namespace zarpel {
namespace {

// What the BBS takes of a word after '@' without dropping the message or
// taking a sender or bulletin id from it.
TEST(BbsAddress, OfAWord) {
  struct Row {
    std::string word;
    std::string address;
  };
  const std::string six = "QQ1BBS";
  const std::string parts31 = "QQ1BBS.#BA.ARG.SOAM.QQ2BBS.EU.X";  // 31 bytes with its points
  const Row rows[] = {
      {"QQ1BBS", "QQ1BBS"},
      {"QQ1BBS.#BA.ARG.SOAM", "QQ1BBS.#BA.ARG.SOAM"},
      {"qq1bbs.#ba.arg.soam", "qq1bbs.#ba.arg.soam"},
      {"QQ1BBS.#CAPITAL.ARG", "QQ1BBS"},
      {"QQ1BBS.", "QQ1BBS"},
      {"QQ1BBSX", ""},
      {"QQ1BBS.ABCDEF", "QQ1BBS.ABCDEF"},
      {"QQ1BBS.ABCDEFG.X", "QQ1BBS"},
      {parts31, parts31},
      {parts31 + "Y", "QQ1BBS.#BA.ARG.SOAM.QQ2BBS.EU"},
      {parts31 + ".Y", parts31},
      {"A.B.C.D.E.F.G.H.I.J.K.L.M.N.O.P.Q", "A.B.C.D.E.F.G.H.I.J.K.L.M.N.O.P"},
      {"", ""},
      {".", ""},
      {".QQ1BBS", ""},
      {"QQ1BBS..ARG", "QQ1BBS"},
      {"#BA", "#BA"},
      {"Q-1_B#", "Q-1_B#"},
      {"-", "-"},
      {"_._", "_._"},
      {"QQ1B\xc9S", ""},
      {"QQ1BBS.\xc9", "QQ1BBS"},
      {"\xff", ""},
      {"<QQ9SYS", ""},
      {"QQ1<SY", ""},
      {"QQ1BBS.<X", "QQ1BBS"},
      {"<", ""},
      {"$X1", ""},
      {"QQ$1", ""},
      {"$", ""},
      {"@QQ1BBS", ""},
      {"QQ1BBS@X", ""},
      {"QQ1BBS\t", ""},
      {"QQ1BBS/X", ""},
      {"QQ1BBS*", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE("word '" + row.word + "'");
    EXPECT_EQ(addressOf(row.word), row.address);
  }
}

// The reply goes to the first word of what the user asked for, else to
// this BBS by its call; nothing else of the subject goes with it.
TEST(BbsAddress, OfAReply) {
  struct Row {
    std::string asked;  // after the key, '@' and its blanks
    std::string bbsCall;
    std::string address;
  };
  const Row rows[] = {
      {"QQ1BBS", "QQ2BBS", "QQ1BBS"},
      {"QQ1BBS por favor", "QQ2BBS", "QQ1BBS"},
      {"QQ1BBS < QQ9SYS", "QQ2BBS", "QQ1BBS"},
      {"QQ1BBS $QQDUP1", "QQ2BBS", "QQ1BBS"},
      {"QQ1BBS.#CAPITAL.ARG", "QQ2BBS", "QQ1BBS"},
      {"QQ1BBS.", "QQ2BBS", "QQ1BBS"},
      {"< QQ9SYS", "QQ2BBS", "QQ2BBS"},
      {"<QQ9SYS", "QQ2BBS", "QQ2BBS"},
      {"$X1", "QQ2BBS", "QQ2BBS"},
      {"por", "QQ2BBS", "por"},
      {"", "QQ2BBS", "QQ2BBS"},
      {"   ", "QQ2BBS", "QQ2BBS"},
      {" QQ1BBS", "QQ2BBS", "QQ2BBS"},
      {"", "QQ2BBS.#BA.ARG.SOAM", "QQ2BBS.#BA.ARG.SOAM"},
      {"", "QQ2BBS.#BUENOSAIRES.ARG", "QQ2BBS"},
      {"", "QQ2BBS extra", "QQ2BBS"},
      {"$X", "", ""},
      {"", "", ""},
      {"", "<QQ2BBS", ""},
      {"", " QQ2BBS", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE("asked '" + row.asked + "', bbsCall '" + row.bbsCall + "'");
    EXPECT_EQ(replyAddressOf(row.asked, row.bbsCall), row.address);
  }
}

// The BBS reads the notice's addressee as a callsign: at most 6 bytes, no
// '.'; SYSOP hands it to the sysops.
TEST(BbsAddress, OfTheNotice) {
  struct Row {
    std::string bbsCall;
    std::string addressee;
  };
  const Row rows[] = {
      {"QQ2BBS", "QQ2BBS"}, {"QQ2BBS.#BA.ARG.SOAM", "QQ2BBS"},
      {"qq2bbs", "qq2bbs"}, {"QQ2", "QQ2"},
      {"", "SYSOP"},        {".#BA.ARG", "SYSOP"},
      {"QQ2BBSX", "SYSOP"}, {"QQ2BBSX.#BA", "SYSOP"},
      {"QQ2 BBS", "SYSOP"}, {"QQ2BBS ", "SYSOP"},
      {"QQ2<X", "SYSOP"},   {"$QQ2", "SYSOP"},
      {"QQ\xc9", "SYSOP"},  {"Q-2_B#", "Q-2_B#"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE("bbsCall '" + row.bbsCall + "'");
    EXPECT_EQ(noticeAddressee(row.bbsCall), row.addressee);
  }
}

}  // namespace
}  // namespace zarpel
