#include "tools/import_check.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

namespace zarpel {
namespace {

std::string crlf(std::initializer_list<std::string> lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

std::string replyPart(const std::string& address, const std::string& title) {
  return crlf({address, title, "", "ZARPEL, Servidor de ruteos.", "", "Fecha:11-28-2024  Hora:21:07:45",
               "BBS's con ruteo 'ARG' conocidos por QQ2BBS BBS", " ", "QQ3XYZ.BA.ARG.SOAM", " 1  Ruta(s)", "",
               "/EX"});
}

TEST(ImportCheck, TwoReplyPartsAreImportedWhole) {
  const std::string first = replyPart("SP QQ4ABC @ QQ1BBS", "ZarPel ruteo: ARG Parte 1 ");
  const std::string bytes = first + replyPart("SP QQ4ABC @ QQ1BBS", "ZarPel ruteo: ARG Parte 2 ");

  const ImportReading reading = readImportFile(bytes);

  ASSERT_EQ(reading.messages.size(), 2u);
  for (const CheckedMessage& message : reading.messages) {
    EXPECT_TRUE(message.imported) << message.discardReason;
    EXPECT_TRUE(message.notes.empty());
    EXPECT_EQ(message.type, 'P');
    EXPECT_EQ(message.to, "QQ4ABC");
    EXPECT_EQ(message.atBbs, "QQ1BBS");
  }
  EXPECT_EQ(reading.messages[0].firstLine, 1u);
  EXPECT_EQ(reading.messages[0].lastLine, 12u);
  EXPECT_EQ(reading.messages[1].firstLine, 13u);
  EXPECT_EQ(reading.messages[1].lastLine, 24u);
  EXPECT_EQ(reading.messages[1].lines.front(), "SP QQ4ABC @ QQ1BBS");
  EXPECT_EQ(reading.messages[1].title, "ZarPel ruteo: ARG Parte 2") << "trailing blanks are dropped";
  EXPECT_TRUE(reading.skipped.empty());
}

TEST(ImportCheck, AddressLinesAndEndsAsTheBbsJudgesThem) {
  struct Case {
    std::string bytes;
    bool imported;
    std::string reasonPart;  // found in the reason when discarded
  };
  const Case cases[] = {
      {replyPart("SP  @ QQ1BBS", "ZarPel ruteo: ARG Parte 1 "), false, "no addressee"},
      {replyPart("SP QQ4ABCD @ QQ1BBS", "t"), false, "'QQ4ABCD' has 7 characters"},
      {replyPart("SP QQ4ABC @", "t"), false, "'@' with nothing after it"},
      {replyPart("SX QQ4ABC @ QQ1BBS", "t"), false, "not SP, SB or ST"},
      {replyPart("SP QQ4ABC QQ1BBS", "t"), false, "'QQ1BBS' where only"},
      {crlf({"SP QQ4ABC @ QQ1BBS", "t", "text", ""}), false, "no '/EX'"},
      {crlf({"SP QQ4ABC @ QQ1BBS", "t", "text", "/AB"}), false, "'/AB'"},
      {crlf({"sp ", "Mal configurado ZarPel!", "", "/EX"}), false, "no addressee"},
      {crlf({"sp SYSOP", "Mal configurado ZarPel!", "", "/EX"}), true, ""},
      {crlf({"SB ALL @ WW < QQ4ABC $12345_QQ2BBS", "t", "/ex"}), true, ""},
      {replyPart("SP QQ4ABC  @ QQ1BBS.#BA.ARG.SOAM", "t"), true, ""},
      {"SP QQ4ABC\nt\n/EX", true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes.substr(0, c.bytes.find('\r')));
    const CheckedMessage message = checkMessage(c.bytes);
    EXPECT_EQ(message.imported, c.imported);
    if (!c.imported) {
      EXPECT_NE(message.discardReason.find(c.reasonPart), std::string::npos) << message.discardReason;
    }
  }
}

TEST(ImportCheck, TheNoticeToSysopIsALocalMessage) {
  const CheckedMessage message = checkMessage(crlf({"sp SYSOP", "Mal configurado ZarPel!", "", "texto", "/EX"}));
  EXPECT_TRUE(message.imported);
  EXPECT_EQ(message.to, "SYSOP");
  EXPECT_EQ(message.atBbs, "");
  EXPECT_EQ(message.title, "Mal configurado ZarPel!");
  EXPECT_EQ(message.lastLine, 5u);
}

TEST(ImportCheck, LongLinesAreNotedAndReadInPieces) {
  const std::string title70(70, 't');
  CheckedMessage message = checkMessage(crlf({"SP QQ4ABC @ QQ1BBS", title70, "/EX"}));
  EXPECT_TRUE(message.imported);
  EXPECT_EQ(message.title, std::string(60, 't'));
  ASSERT_EQ(message.notes.size(), 1u);
  EXPECT_NE(message.notes[0].find("keeps the first 60"), std::string::npos) << message.notes[0];

  // 77 characters and CR LF make one read; 78 make two, the second empty.
  message = checkMessage(crlf({"SP QQ4ABC @ QQ1BBS", std::string(77, 'a'), std::string(77, 'b'), "/EX"}));
  EXPECT_EQ(message.notes.size(), 1u) << "only the over-long title";
  message = checkMessage(crlf({"SP QQ4ABC @ QQ1BBS", "t", std::string(78, 'b'), "/EX"}));
  ASSERT_EQ(message.notes.size(), 1u);
  EXPECT_NE(message.notes[0].find("line 3 has 78 characters"), std::string::npos) << message.notes[0];

  // The end of an over-long address line is what the BBS takes as the title.
  const std::string address = "SP QQ4ABC @ QQ1BBS.#BA.ARG.SOAM" + std::string(48, ' ') + "Parte";
  message = checkMessage(crlf({address, "ZarPel ruteo", "/EX"}));
  EXPECT_TRUE(message.imported) << message.discardReason;
  EXPECT_EQ(message.title, "Parte");
  ASSERT_FALSE(message.notes.empty());
  EXPECT_NE(message.notes[0].find("its end becomes the title"), std::string::npos) << message.notes[0];
}

TEST(ImportCheck, MessageBoundariesFollowTheBbsReads) {
  // A message without '/EX' runs into the next one: the BBS finds one message.
  std::string bytes = crlf({"SP QQ4ABC @ QQ1BBS", "t", "cut short"}) + replyPart("SP QQ5DEF @ QQ1BBS", "t");
  ImportReading reading = readImportFile(bytes);
  ASSERT_EQ(reading.messages.size(), 1u);
  EXPECT_EQ(reading.messages[0].to, "QQ4ABC");
  EXPECT_EQ(reading.messages[0].lastLine, 15u);

  // '/EX' at the start of a line's second read ends the message there; what
  // follows is passed over until the next address line.
  bytes = crlf({"SP QQ4ABC @ QQ1BBS", "t", std::string(79, 'x') + "/EX", "/EX", "# comment", ""}) +
          crlf({"sp SYSOP", "t", "/EX"});
  reading = readImportFile(bytes);
  ASSERT_EQ(reading.messages.size(), 2u);
  EXPECT_EQ(reading.messages[0].lastLine, 3u);
  EXPECT_TRUE(reading.messages[0].imported);
  EXPECT_EQ(reading.messages[1].firstLine, 7u);
  ASSERT_EQ(reading.skipped.size(), 3u);
  EXPECT_EQ(reading.skipped[0].first, 4u);
  EXPECT_EQ(reading.skipped[1].second, "# comment");

  // The last message of the file without '/EX' is lost.
  reading = readImportFile(replyPart("SP QQ4ABC @ QQ1BBS", "t") + crlf({"SP QQ4ABC @ QQ1BBS", "t"}));
  ASSERT_EQ(reading.messages.size(), 2u);
  EXPECT_TRUE(reading.messages[0].imported);
  EXPECT_FALSE(reading.messages[1].imported);
}

}  // namespace
}  // namespace zarpel
