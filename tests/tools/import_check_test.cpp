#include "tools/import_check.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "support/bbs_run.h"

namespace zarpel {
namespace {

using testing::replyTitle;

// Ends each line, the last one too, with CR LF, so an empty string at the end of the list adds an
// empty line of its own.
std::string crlf(std::initializer_list<std::string> lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// Gives twelve lines: address, title, nine lines of text and the /EX. The line numbers expected
// below count on that, so a line added here moves them.
std::string replyPart(const std::string& address, const std::string& title) {
  return crlf({address, title, "", "ZARPEL, Servidor de ruteos.", "", "Fecha:11-28-2024  Hora:21:07:45",
               "BBS's con ruteo 'ARG' conocidos por QQ2BBS BBS", " ", "QQ3XYZ.BA.ARG.SOAM", " 1  Ruta(s)", "", "/EX"});
}

// Lets a failing EXPECT_STREQ print the verdict by name. With no default label, a compiler that
// warns of unhandled enumerators can point at a verdict without a name here; the "?" serves values
// outside the enum.
const char* verdictName(Verdict verdict) {
  switch (verdict) {
    case Verdict::StoredWhole: return "StoredWhole";
    case Verdict::StoredOtherwise: return "StoredOtherwise";
    case Verdict::CutEarly: return "CutEarly";
    case Verdict::Discarded: return "Discarded";
  }
  return "?";
}

// Shows the CRs, LFs and Ctrl-Zs of a row when it fails.
std::string visible(const std::string& bytes) {
  std::string out;
  for (char c : bytes) {
    if (c == '\r') {
      out += "<CR>";
    } else if (c == '\x1a') {
      out += "<1A>";
    } else {
      // The real line feed stays behind its mark, so the bytes of a failing row print line by
      // line.
      out += c == '\n' ? "<LF>\n" : std::string(1, c);
    }
  }
  return out;
}

TEST(ImportCheck, TwoReplyPartsAreStoredWhole) {
  const std::string first = replyPart("SP QQ4ABC @ QQ1BBS", replyTitle("ARG", 1));
  const std::string bytes = first + replyPart("SP QQ4ABC @ QQ1BBS", replyTitle("ARG", 2));

  const ImportReading reading = readImportFile(bytes);

  ASSERT_EQ(reading.messages.size(), 2u);
  for (const CheckedMessage& message : reading.messages) {
    EXPECT_EQ(message.verdict, Verdict::StoredWhole) << message.discardReason << message.cutReason;
    EXPECT_TRUE(message.notes.empty());
    EXPECT_EQ(message.type, 'P');
    EXPECT_EQ(message.to, "QQ4ABC");
    EXPECT_EQ(message.atBbs, "QQ1BBS");
    EXPECT_EQ(message.text.size(), 9u);
  }
  EXPECT_EQ(reading.messages[0].firstLine, 1u);
  EXPECT_EQ(reading.messages[0].lastLine, 12u);
  EXPECT_EQ(reading.messages[0].storedThrough, 11u);
  EXPECT_EQ(reading.messages[1].firstLine, 13u);
  EXPECT_EQ(reading.messages[1].lastLine, 24u);
  EXPECT_EQ(reading.messages[1].lines.front(), "SP QQ4ABC @ QQ1BBS");
  EXPECT_EQ(reading.messages[1].title + " ", replyTitle("ARG", 2)) << "trailing blanks are dropped";
  EXPECT_TRUE(reading.skipped.empty());
}

TEST(ImportCheck, AddressLinesAndEndsAsTheBbsJudgesThem) {
  struct Case {
    std::string bytes;
    Verdict verdict;
    std::string reasonPart;  // found in the reason when discarded
  };
  // One row a line, as a table reads best.
  // clang-format off
  const Case cases[] = {
      {replyPart("SP  @ QQ1BBS", replyTitle("ARG", 1)), Verdict::Discarded, "no addressee"},
      {replyPart("SP QQ4ABCD @ QQ1BBS", "t"), Verdict::Discarded, "'QQ4ABCD' has 7 characters"},
      {replyPart("SP QQ4ABC @", "t"), Verdict::Discarded, "'@' with nothing after it"},
      {replyPart("SX QQ4ABC @ QQ1BBS", "t"), Verdict::Discarded, "not SP, SB or ST"},
      {replyPart("SP QQ4ABC QQ1BBS", "t"), Verdict::Discarded, "'QQ1BBS' where only"},
      {crlf({"SP QQ4ABC @ QQ1BBS", "t", "text", ""}), Verdict::Discarded, "no '/EX'"},
      {crlf({"SP QQ4ABC @ QQ1BBS", "t", "text", "/AB"}), Verdict::Discarded, "'/AB'"},
      {crlf({"sp ", "Mal configurado ZarPel!", "", "/EX"}), Verdict::Discarded, "no addressee"},
      {crlf({"sp SYSOP", "Mal configurado ZarPel!", "", "/EX"}), Verdict::StoredWhole, ""},
      {crlf({"SB ALL @ WW < QQ4ABC $12345_QQ2BBS", "t", "/ex"}), Verdict::StoredOtherwise, ""},
      {replyPart("SP QQ4ABC  @ QQ1BBS.#BA.ARG.SOAM", "t"), Verdict::StoredWhole, ""},
      {replyPart("SP QQ4ABC @ QQ1BBS.#BA.ARG.SOAM.QQ2BBS.EU.X", "t"), Verdict::StoredWhole, ""},
      {"SP QQ4ABC\nt\n/EX", Verdict::StoredWhole, ""},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(visible(c.bytes));
    const CheckedMessage message = checkMessage(c.bytes);
    EXPECT_STREQ(verdictName(message.verdict), verdictName(c.verdict));
    if (c.verdict == Verdict::Discarded) {
      EXPECT_NE(message.discardReason.find(c.reasonPart), std::string::npos) << message.discardReason;
    }
  }
}

// The address line as words, as the BBS reads it: what it would take from
// the line that a server does not mean, and what makes it drop the message.
TEST(ImportCheck, ReadsTheAddressLineAsTheBbsDoes) {
  struct Case {
    std::string address;
    Verdict verdict;
    std::string reasonPart;  // in the reason for the verdict
    std::string atBbs, from, bid;
  };
  const std::string title = replyTitle("ARG", 1);
  // One row a line, as a table reads best.
  // clang-format off
  const Case cases[] = {
      {"SP QQ4ABC @ QQ1BBS", Verdict::StoredWhole, "", "QQ1BBS", "", ""},
      {"SP QQ4ABC @ QQ1BBS < QQ9SYS", Verdict::StoredOtherwise, "'QQ9SYS' after '<' for the sender", "QQ1BBS", "QQ9SYS", ""},
      {"SP QQ4ABC @ QQ1BBS <QQ9SYS", Verdict::StoredOtherwise, "for the sender", "QQ1BBS", "QQ9SYS", ""},
      {"SP QQ4ABC @ QQ1BBS $QQDUP1", Verdict::StoredOtherwise, "'QQDUP1' after '$' for the bulletin id", "QQ1BBS", "", "QQDUP1"},
      {"SP QQ4ABC @ QQ1BBS $ QQDUP1", Verdict::StoredOtherwise, "for the bulletin id", "QQ1BBS", "", "QQDUP1"},
      {"SP QQ4ABC < QQ9SYS @ QQ1BBS", Verdict::StoredOtherwise, "for the sender", "QQ1BBS", "QQ9SYS", ""},
      {"SP QQ4ABC @QQ1BBS", Verdict::StoredWhole, "", "QQ1BBS", "", ""},
      {"SP QQ4ABC @ QQ1BBS por favor", Verdict::Discarded, "holds 'por' where only", "QQ1BBS", "", ""},
      {"SP QQ4ABC @ QQ1BBS.#CAPITAL.ARG", Verdict::Discarded, "the part '#CAPITAL', longer than 6", "", "", ""},
      {"SP QQ4ABC @ QQ1BBS.", Verdict::Discarded, "'QQ1BBS.' ends in '.'", "", "", ""},
      {"SP QQ4ABC @ QQ1BBS.#BA.ARG.SOAM.QQ2BBS.EU.XY", Verdict::Discarded, "32 characters, more than 31", "", "", ""},
      {"SP QQ4ABC @ QQ1@BBS", Verdict::Discarded, "holds an '@'", "", "", ""},
      {"SP QQ4ABC @ QQ1\xc9" "BBS", Verdict::Discarded, "not a graphic character", "", "", ""},
      {"SP QQ4ABC @ QQ1BBS <", Verdict::Discarded, "'<' with nothing after it", "QQ1BBS", "", ""},
      {"sp QQ2BBS.#BA.ARG.SOAM", Verdict::Discarded, "'QQ2BBS.#BA.ARG.SOAM' has 19 characters", "", "", ""},
      {"sp QQ.BBS", Verdict::Discarded, "holds a '.'", "", "", ""},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    const CheckedMessage message = checkMessage(replyPart(c.address, title));
    EXPECT_STREQ(verdictName(message.verdict), verdictName(c.verdict));
    const std::string& reason = c.verdict == Verdict::Discarded ? message.discardReason : message.otherwiseReason;
    EXPECT_NE(reason.find(c.reasonPart), std::string::npos) << reason;
    if (c.verdict != Verdict::Discarded || !c.atBbs.empty()) {
      EXPECT_EQ(message.atBbs, c.atBbs);
    }
    EXPECT_EQ(message.from, c.from);
    EXPECT_EQ(message.bid, c.bid);
  }

  const std::string spilling = "SP QQ4ABC @ QQ1BBS.#BA.ARG.SOAM" + std::string(48, ' ') + "Parte";
  const CheckedMessage message = checkMessage(crlf({spilling, "texto", "/EX"}));
  EXPECT_EQ(message.verdict, Verdict::StoredOtherwise);
  EXPECT_NE(message.otherwiseReason.find("what follows, 'Parte', as the title"), std::string::npos)
      << message.otherwiseReason;
}

// Without an '@' field atBbs stays empty and the verdict is still StoredWhole. The empty line
// before 'texto' is kept as text, and lastLine is the line of the /EX.
TEST(ImportCheck, TheNoticeToSysopIsALocalMessage) {
  const CheckedMessage message = checkMessage(crlf({"sp SYSOP", "Mal configurado ZarPel!", "", "texto", "/EX"}));
  EXPECT_EQ(message.verdict, Verdict::StoredWhole);
  EXPECT_EQ(message.to, "SYSOP");
  EXPECT_EQ(message.atBbs, "");
  EXPECT_EQ(message.title, "Mal configurado ZarPel!");
  EXPECT_EQ(message.lastLine, 5u);
  EXPECT_EQ(message.text, (std::vector<std::string>{"", "texto"}));
}

// Each row is a message: its address line, title and text; the BBS's reading
// of it, piece by piece.
TEST(ImportCheck, PiecesAreCleanedBeforeTheyAreTested) {
  const std::string address = "SP QQ4ABC @ QQ1BBS\r\n";
  const std::string x79(79, 'x');
  struct Case {
    std::string label;
    std::string bytes;
    Verdict verdict;
    std::string title;
    std::vector<std::string> text;  // as the BBS stores it
    std::size_t storedThrough;
    std::size_t endByte;
  };
  // One row a line, as a table reads best.
  // clang-format off
  const Case cases[] = {
      {"every CR of a piece goes; a lone CR ends no line", address + "t\r\nab\rcd\r\r\nef\r\n/EX\r\n",
       Verdict::StoredWhole, "t", {"abcd", "ef"}, 4, 0},
      {"LF alone ends lines too", "SP QQ4ABC\nt\nab\n/EX\n", Verdict::StoredWhole, "t", {"ab"}, 3, 0},
      {"a Ctrl-Z cuts its piece before the /EX test: the message goes on",
       address + "t\r\nab\r\n\x1a/EX\r\ncd\r\n/EX\r\n", Verdict::StoredWhole, "t", {"ab", "cd"}, 5, 0},
      {"a Ctrl-Z takes the rest of its piece, its LF too", address + "t\r\nab\x1a" "cd\r\nef\r\n/EX\r\n",
       Verdict::StoredWhole, "t", {"abef"}, 4, 0},
      {"a Ctrl-Z after /EX leaves a line reading just /EX", address + "t\r\nab\r\n/EX\x1a\r\n",
       Verdict::StoredWhole, "t", {"ab"}, 3, 0},
      {"a CR inside /EX goes before the test", address + "t\r\nab\r\n/E\rX\r\n", Verdict::StoredWhole, "t",
       {"ab"}, 3, 0},
      {"/ex in any case", address + "t\r\nab\r\n/eX\r\n", Verdict::StoredWhole, "t", {"ab"}, 3, 0},
      {"a /EX route ends the message at its line", address + "t\r\nQQ3XYZ.ARG\r\n/EXQQ8.ARG\r\n/EX\r\n",
       Verdict::CutEarly, "t", {"QQ3XYZ.ARG"}, 3, 0},
      {"/EX at byte 79 of a long line", address + "t\r\n" + x79 + "/EX\r\n/EX\r\n", Verdict::CutEarly, "t",
       {x79}, 3, 79},
      {"/EX at byte 158 of a long line", address + "t\r\n" + x79 + x79 + "/EXIT\r\n", Verdict::CutEarly, "t",
       {x79 + x79}, 3, 158},
      {"/EX at byte 80 is no piece start", address + "t\r\n" + x79 + "x/EX\r\n/EX\r\n", Verdict::StoredWhole,
       "t", {x79 + "x/EX"}, 3, 0},
      {"the CRs count in the 79 bytes of a piece", address + "t\r\n" + std::string(78, 'x') + "\r/EX\r\n/EX\r\n",
       Verdict::CutEarly, "t", {std::string(78, 'x')}, 3, 79},
      {"78 bytes and CR LF are one line", address + "t\r\n" + std::string(78, 'b') + "\r\nc\r\n/EX\r\n",
       Verdict::StoredWhole, "t", {std::string(78, 'b'), "c"}, 4, 0},
      {"79 bytes and LF are one line", address + "t\r\n" + x79 + "\nc\r\n/EX\r\n", Verdict::StoredWhole, "t",
       {x79, "c"}, 4, 0},
      {"a long text line is one line", address + "t\r\n" + std::string(200, 'y') + "\r\n/EX\r\n",
       Verdict::StoredWhole, "t", {std::string(200, 'y')}, 3, 0},
      {"/AB at a piece start", address + "t\r\nab\r\n/ab\r\n/EX\r\n", Verdict::Discarded, "t", {"ab"}, 0, 0},
      {"/AB at byte 79", address + "t\r\n" + x79 + "/AB\r\n/EX\r\n", Verdict::Discarded, "t", {x79}, 0, 79},
      {"a long address line spills into the title",
       "SP QQ4ABC @ QQ1BBS.#BA.ARG.SOAM" + std::string(48, ' ') + "Parte 1  \r\ntexto\r\n/EX\r\n",
       Verdict::StoredOtherwise, "Parte 1", {"texto"}, 2, 0},
      {"78 bytes and CR fill the address line's piece: its LF is the title",
       "SP QQ4ABC @ " + std::string(6, 'B') + std::string(60, ' ') + "\r\nt\r\n/EX\r\n", Verdict::StoredOtherwise,
       "", {"t"}, 2, 0},
      {"a long title line spills into the text", address + std::string(79, 't') + "rest\r\n/EX\r\n",
       Verdict::StoredOtherwise, std::string(60, 't'), {"rest"}, 2, 0},
      // Seen with a key of 55 characters: the LF alone is the text's first line.
      {"a title of 78 bytes and CR LF leaves an empty line", address + std::string(78, 't') + "\r\nab\r\n/EX\r\n",
       Verdict::StoredOtherwise, std::string(60, 't'), {"", "ab"}, 3, 0},
      {"a title of 77 bytes and CR LF is one piece", address + std::string(77, 't') + "\r\nab\r\n/EX\r\n",
       Verdict::StoredWhole, std::string(60, 't'), {"ab"}, 3, 0},
      {"the title is not tested for /EX", address + "/EX\r\nab\r\n/EX\r\n", Verdict::StoredWhole, "/EX", {"ab"},
       3, 0},
      {"an empty text", address + "t\r\n/EX\r\n", Verdict::StoredWhole, "t", {}, 2, 0},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label + ":\n" + visible(c.bytes));
    const CheckedMessage message = checkMessage(c.bytes);
    EXPECT_STREQ(verdictName(message.verdict), verdictName(c.verdict)) << message.discardReason << message.cutReason;
    EXPECT_EQ(message.title, c.title);
    EXPECT_EQ(message.text, c.text);
    EXPECT_EQ(message.storedThrough, c.storedThrough);
    EXPECT_EQ(message.endByte, c.endByte);
  }
}

// A piece that begins with /EX ends the message even when more letters follow, as in a route
// '/EXQQ8.ARG'. Reading then passes over lines until the next address line, and the verdict is
// CutEarly if any of what it passes has content.
TEST(ImportCheck, LinesLostAfterAnEarlyEndAreReportedAndSkipped) {
  struct Case {
    std::string label;
    std::string bytes;
    std::size_t storedThrough, lostFrom, lostTo;
    // Empty lines are listed here though they are not lost: the second row skips 4, 5 and 6 but
    // loses only 3..5. In the third row the ending piece is /EX and 76 y, 79 bytes in all, so
    // 'more' is a piece of its own, skipped under the same line number 3.
    std::vector<std::size_t> skipped;  // line numbers
    std::string reasonPart;
  };
  // Stands behind the damaged message in all rows but the last, to show that reading takes hold
  // again at an address line.
  const std::string next = crlf({"sp SYSOP", "t", "/EX"});
  const std::string x79(79, 'x');
  // One row a line, as a table reads best.
  // clang-format off
  const Case cases[] = {
      // The reply that a route '/EXQQ8.ARG' cut after two of its seven routes.
      {"a route beginning with /EX",
       crlf({"SP QQ4ABC @ QQ1BBS", "t", "QQ1.ARG", "QQ2.ARG", "/EXQQ8.ARG", "QQ3.ARG", "QQ4.ARG", "QQ5.ARG",
             "QQ6.ARG", " 7  Ruta(s)", "", "/EX"}) +
           next,
       4, 5, 12, {6, 7, 8, 9, 10, 11, 12}, "'/EXQQ8.ARG' at its start"},
      {"/EX at byte 79, then a second /EX and a comment",
       crlf({"SP QQ4ABC @ QQ1BBS", "t", x79 + "/EX", "/EX", "# comment", ""}) + next, 3, 3, 5, {4, 5, 6},
       "at byte 79"},
      {"/EX at byte 79 of a line that goes on",
       crlf({"SP QQ4ABC @ QQ1BBS", "t", x79 + "/EX" + std::string(76, 'y') + "more"}) + next, 3, 3, 3, {3},
       "at byte 79"},
      {"text after a whole /EX", crlf({"SP QQ4ABC @ QQ1BBS", "t", "ab", "/EX", "", "more text", "/EX"}) + next, 3, 6,
       7, {5, 6, 7}, "lines 6..7 follow the '/EX' of line 4"},
      {"the last message, text after its /EX", crlf({"SP QQ4ABC @ QQ1BBS", "t", "/EX", "more text", ""}), 2, 4, 4,
       {4, 5}, "line 4 follows the '/EX' of line 3"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label + ":\n" + visible(c.bytes));
    const ImportReading reading = readImportFile(c.bytes);
    ASSERT_FALSE(reading.messages.empty());
    const CheckedMessage& message = reading.messages[0];
    EXPECT_STREQ(verdictName(message.verdict), "CutEarly") << message.discardReason;
    EXPECT_EQ(message.storedThrough, c.storedThrough);
    EXPECT_EQ(message.lostFrom, c.lostFrom);
    EXPECT_EQ(message.lostTo, c.lostTo);
    EXPECT_NE(message.cutReason.find(c.reasonPart), std::string::npos) << message.cutReason;
    std::vector<std::size_t> skipped;
    for (const auto& [line, text] : reading.skipped) skipped.push_back(line);
    EXPECT_EQ(skipped, c.skipped);
    if (reading.messages.size() > 1) {
      EXPECT_EQ(reading.messages[1].verdict, Verdict::StoredWhole) << "the next message is read as usual";
      EXPECT_EQ(reading.messages[1].to, "SYSOP");
    }
  }

  // Empty lines and a Ctrl-Z after the end lose nothing; neither do lines
  // passed over before the first message.
  const ImportReading reading =
      readImportFile(crlf({"# header", "junk"}) + crlf({"SP QQ4ABC", "t", "/EX", "", "", "\x1a"}) + next);
  ASSERT_EQ(reading.messages.size(), 2u);
  EXPECT_EQ(reading.messages[0].verdict, Verdict::StoredWhole) << reading.messages[0].cutReason;
  EXPECT_EQ(reading.messages[0].firstLine, 3u);
  EXPECT_EQ(reading.skipped.size(), 5u);
  EXPECT_EQ(reading.skipped[1].second, "junk");
}

// A note does not change the verdict: a title of 70 characters is kept to 60, and the message
// still counts as stored whole.
TEST(ImportCheck, LongLinesAreNoted) {
  CheckedMessage message = checkMessage(crlf({"SP QQ4ABC @ QQ1BBS", std::string(70, 't'), "/EX"}));
  EXPECT_EQ(message.verdict, Verdict::StoredWhole);
  EXPECT_EQ(message.title, std::string(60, 't'));
  ASSERT_EQ(message.notes.size(), 1u);
  EXPECT_NE(message.notes[0].find("keeps the first 60"), std::string::npos) << message.notes[0];

  // Text lines of any length are stored whole: nothing to note.
  message = checkMessage(crlf({"SP QQ4ABC @ QQ1BBS", "t", std::string(78, 'b'), std::string(300, 'c'), "/EX"}));
  EXPECT_TRUE(message.notes.empty()) << message.notes[0];

  message = checkMessage(crlf({"SP QQ4ABC", "t",
                               "ab\x1a"
                               "cd",
                               "/EX"}));
  ASSERT_EQ(message.notes.size(), 1u);
  EXPECT_NE(message.notes[0].find("line 3 holds a Ctrl-Z"), std::string::npos) << message.notes[0];
}

TEST(ImportCheck, MessageBoundariesFollowTheBbsReads) {
  // A message without '/EX' runs into the next one: the BBS finds one message.
  std::string bytes = crlf({"SP QQ4ABC @ QQ1BBS", "t", "cut short"}) + replyPart("SP QQ5DEF @ QQ1BBS", "t");
  ImportReading reading = readImportFile(bytes);
  ASSERT_EQ(reading.messages.size(), 1u);
  EXPECT_EQ(reading.messages[0].to, "QQ4ABC");
  EXPECT_EQ(reading.messages[0].lastLine, 15u);
  ASSERT_FALSE(reading.messages[0].notes.empty());
  EXPECT_NE(reading.messages[0].notes[0].find("line 4 looks like an address line"), std::string::npos);

  // The last message of the file without '/EX' is lost.
  reading = readImportFile(replyPart("SP QQ4ABC @ QQ1BBS", "t") + crlf({"SP QQ4ABC @ QQ1BBS", "t"}));
  ASSERT_EQ(reading.messages.size(), 2u);
  EXPECT_EQ(reading.messages[0].verdict, Verdict::StoredWhole);
  EXPECT_EQ(reading.messages[1].verdict, Verdict::Discarded);
  // 12 lines of the first message and 2 of the second: without an end mark, a message runs to the
  // last line of the file.
  EXPECT_EQ(reading.messages[1].lastLine, 14u);

  // What follows an '/AB' is passed over up to the next address line.
  reading = readImportFile(crlf({"SP QQ4ABC", "t", "/AB", "/EX", "text"}) + crlf({"sp SYSOP", "t", "/EX"}));
  ASSERT_EQ(reading.messages.size(), 2u);
  EXPECT_EQ(reading.messages[0].verdict, Verdict::Discarded);
  EXPECT_EQ(reading.messages[0].lastLine, 3u);
  EXPECT_EQ(reading.skipped.size(), 2u);
  EXPECT_EQ(reading.messages[1].verdict, Verdict::StoredWhole);
}

}  // namespace
}  // namespace zarpel
