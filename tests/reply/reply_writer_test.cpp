#include "reply/reply_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "failure/break_poll.h"
#include "failure/run_error.h"
#include "reply/route_scanner.h"
#include "support/bbs_run.h"
#include "support/fake_platform.h"
#include "support/mail_rig.h"
#include "support/run_error_matchers.h"
#include "support/text_file_stack.h"
#include "support/worked_example.h"
#include "textfile/field_reader.h"
#include "textfile/line_writer.h"
#include "textfile/message_journal.h"
#include "textfile/open_files.h"
#include "textfile/text_store.h"

namespace zarpel {
namespace {

using zarpel::testing::codeRaisedBy;
using zarpel::testing::FakePlatform;
using zarpel::testing::FileSystemCall;

using zarpel::testing::kMailIn;
using zarpel::testing::replyTitle;

ClockReading at(int year, int month, int day, int hour, int minute, int second, int hundredths) {
  return ClockReading{year, month, day, hour, minute, second, hundredths};
}

// The writer and the clock come from the MailRig base, which is built before the members here, so
// replies can bind to them in its initializer.
struct Rig : testing::MailRig {
  Rig() {
    fake.clock.set(at(2024, 11, 28, 21, 7, 45, 20));
    ask("QQ4ABC", "ARG", "QQ1BBS", "QQ2BBS");
  }

  // Replaces all four texts that a reply takes from the request and the configuration; a test may
  // call it again to override the constructor's values.
  void ask(const std::string& sender, const std::string& key, const std::string& bbs, const std::string& call) {
    request.sender = Text(store, sender);
    request.routeKey = Text(store, key);
    request.replyBbs = Text(store, bbs);
    config.bbsCall = Text(store, call);
  }
  std::vector<Text> texts(const std::vector<std::string>& bytes) {
    std::vector<Text> out;
    for (const std::string& b : bytes) out.emplace_back(store, b);
    return out;
  }
  // Takes matches as the scan delivers them, with the two leading bytes that the reply leaves out.
  // With finalPart true, mail.in doesn't change until writeTrailer.
  void part(std::int16_t number, const std::vector<std::string>& matches, bool finalPart) {
    const std::vector<Text> stored = texts(matches);
    replies.writePart(request, config, number, stored, finalPart);
  }
  ReplyWriter replies{writer, fake.clock};
  RouteRequest request;
  ServerConfig config;
};

// Returns the nth date line, counted from 0, without its CR LF. If there are too few, a marker
// text comes back, so the comparison fails readably instead of substr throwing on npos.
std::string dateLineOf(const std::string& mail, std::size_t nth = 0) {
  std::size_t from = 0;
  for (std::size_t i = 0; i <= nth; ++i) {
    from = mail.find("Fecha:", from);
    if (from == std::string::npos) return "<no date line>";
    // Steps off the hit just found, or the next find would return it again. The last hit is not
    // stepped over, since the result starts there.
    if (i < nth) ++from;
  }
  return mail.substr(from, mail.find("\r\n", from) - from);
}

TEST(ReplyWriter, WritesTheTwoPartReplyByteForByte) {
  Rig rig;
  rig.fake.memory.addFile("C:\\BBS\\SYSTEM\\HROUTE.SYS", "route table\r\n");
  rig.fake.memory.addFile(kMailIn, "");
  rig.fake.clock.queue({at(2024, 11, 28, 21, 7, 45, 20), at(2024, 11, 28, 21, 7, 45, 70)});

  // The scan holds the route table open as number 1 while it writes a part.
  rig.reader.openInput("C:\\BBS\\SYSTEM\\HROUTE.SYS", 1);
  rig.part(1, {"--QQ3XYZ.BA.ARG.SOAM", "--QQ5XYZ.SF.ARG.SOAM"}, false);
  const std::string firstPart = rig.mail();
  rig.reader.close(1);
  rig.part(2, {"--QQ6XYZ.CO.ARG.SOAM"}, true);
  EXPECT_EQ(rig.mail(), firstPart) << "the final part waits for the trailer";
  rig.replies.writeTrailer(3);

  EXPECT_EQ(rig.mail(), testing::kWorkedExampleMailIn);
  EXPECT_EQ(rig.fake.clock.reads(), 2);
  EXPECT_EQ(rig.fake.files.count(FileSystemCall::Append), 2) << "one write for each message";
  EXPECT_EQ(rig.fake.files.count(FileSystemCall::Write), 0);
  EXPECT_EQ(rig.fake.memory.openHandles(), 0);
  EXPECT_EQ(codeRaisedBy([&] { rig.writer.endLine(2); }), Code::BadFileNameOrNumber) << "number 2 is free";
}

TEST(ReplyWriter, LaysOutEachPart) {
  struct Case {
    const char* name;
    std::string sender, key, bbs, call;
    std::int16_t number;
    std::vector<std::string> matches;
    bool finalPart;
    std::string address, title, keyLine, body;
  };
  std::vector<std::string> twelve;
  std::string twelveLines;
  for (int k = 1; k <= 12; ++k) {
    twelve.push_back("--R" + std::to_string(k));
    twelveLines += "R" + std::to_string(k) + "\r\n";
  }
  const std::string keyLine = "BBS's con ruteo 'ARG' conocidos por QQ2BBS BBS";
  const std::string sorry = "Lo siento, no conozco esa ruta.\r\n";
  // The key that makes a title of the 77 bytes the BBS reads in one piece.
  const std::string fullKey(77 - replyTitle("", 1).size(), 'K');
  // One row a line, as a table reads best.
  // clang-format off
  const std::vector<Case> cases = {
      {"no match", "QQ4ABC", "ARG", "QQ1BBS", "QQ2BBS", 1, {}, false,
       "SP QQ4ABC @ QQ1BBS", replyTitle("ARG", 1), keyLine, sorry},
      {"no match in the final part", "QQ4ABC", "ARG", "QQ1BBS", "QQ2BBS", 3, {}, true,
       "SP QQ4ABC @ QQ1BBS", replyTitle("ARG", 3), keyLine, sorry},
      {"slots of 2, 3, 1 and 0 bytes", "QQ4ABC", "ARG", "QQ1BBS", "QQ2BBS", 1, {"AB", "ABC", "A", ""}, false,
       "SP QQ4ABC @ QQ1BBS", replyTitle("ARG", 1), keyLine, "\r\nC\r\n\r\n\r\n 4  Ruta(s)\r\n"},
      {"only the first two bytes go", "QQ4ABC", "ARG", "QQ1BBS", "QQ2BBS", 1, {"  \t ARG, "}, false,
       "SP QQ4ABC @ QQ1BBS", replyTitle("ARG", 1), keyLine, "\t ARG, \r\n 1  Ruta(s)\r\n"},
      {"empty sender", "", "ARG", "QQ1BBS", "QQ2BBS", 1, {}, false,
       "SP  @ QQ1BBS", replyTitle("ARG", 1), keyLine, sorry},
      {"sender ending in a blank", "QQ4ABC ", "ARG", "QQ1BBS", "QQ2BBS", 1, {}, false,
       "SP QQ4ABC  @ QQ1BBS", replyTitle("ARG", 1), keyLine, sorry},
      {"part 10", "QQ4ABC", "ARG", "QQ1BBS", "QQ2BBS", 10, {}, false,
       "SP QQ4ABC @ QQ1BBS", replyTitle("ARG", 10), keyLine, sorry},
      {"part 100", "QQ4ABC", "ARG", "QQ1BBS", "QQ2BBS", 100, {}, true,
       "SP QQ4ABC @ QQ1BBS", replyTitle("ARG", 100), keyLine, sorry},
      {"count 12", "QQ4ABC", "ARG", "QQ1BBS", "QQ2BBS", 1, twelve, false,
       "SP QQ4ABC @ QQ1BBS", replyTitle("ARG", 1), keyLine, twelveLines + " 12  Ruta(s)\r\n"},
      {"blanks in the texts stay", " ARG", " ARG", "QQ1BBS.#BA.ARG.SOAM", "QQ2 BBS", 1, {}, false,
       "SP  ARG @ QQ1BBS.#BA.ARG.SOAM", replyTitle(" ARG", 1),
       "BBS's con ruteo ' ARG' conocidos por QQ2 BBS BBS", sorry},
      {"a route that would end the message", "QQ4ABC", "/EX", "QQ1BBS", "QQ2BBS", 1, {"V /EXQQ7.ARG"}, false,
       "SP QQ4ABC @ QQ1BBS", replyTitle("/EX", 1), "BBS's con ruteo '/EX' conocidos por QQ2BBS BBS",
       " /EXQQ7.ARG\r\n 1  Ruta(s)\r\n"},
      // No address: a local message, with no '@' that the BBS would read as a word.
      {"no address", "QQ4ABC", "ARG", "", "", 1, {}, false,
       "SP QQ4ABC", replyTitle("ARG", 1), "BBS's con ruteo 'ARG' conocidos por  BBS", sorry},
      // The BBS reads the title in one piece of 79 bytes, CR LF counted.
      {"a title of 77 bytes", "QQ4ABC", fullKey, "QQ1BBS", "QQ2BBS", 1, {}, false,
       "SP QQ4ABC @ QQ1BBS", replyTitle(fullKey, 1), "BBS's con ruteo '" + fullKey + "' conocidos por QQ2BBS BBS", sorry},
      {"a title of 78 bytes cut to 77", "QQ4ABC", fullKey + "K", "QQ1BBS", "QQ2BBS", 1, {}, false,
       "SP QQ4ABC @ QQ1BBS", replyTitle(fullKey + "K", 1).substr(0, 77), "BBS's con ruteo '" + fullKey + "K' conocidos por QQ2BBS BBS", sorry},
      {"a key of 60 bytes", "QQ4ABC", fullKey + "KKKKKK", "QQ1BBS", "QQ2BBS", 12, {}, false,
       "SP QQ4ABC @ QQ1BBS", replyTitle(fullKey + "KKKKKK", 12).substr(0, 77), "BBS's con ruteo '" + fullKey + "KKKKKK' conocidos por QQ2BBS BBS", sorry},
      {"CR and LF written as blanks", "QQ4\rABC", "A\r\nB", "QQ1\nBBS", "QQ2\rBBS", 1, {"--X\nY\r"}, false,
       "SP QQ4 ABC @ QQ1 BBS", replyTitle("A  B", 1), "BBS's con ruteo 'A  B' conocidos por QQ2 BBS BBS",
       "X Y \r\n 1  Ruta(s)\r\n"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    rig.ask(c.sender, c.key, c.bbs, c.call);
    rig.part(c.number, c.matches, c.finalPart);
    // The last part goes to the file with the trailer, which ends it.
    if (c.finalPart) rig.replies.writeTrailer(0);
    const std::string trailer = c.finalPart ? "\r\n Fin! ( 0 ) rutas encontradas en total\r\n\r\n"
                                              "Gracias por usar el servidor ZarPel 1.0     73s Xandevo, qq9zzz\r\n"
                                              "/EX\r\n"
                                            : "/EX\r\n";
    EXPECT_EQ(rig.mail(), c.address + "\r\n" + c.title +
                              "\r\n"
                              "\r\n"
                              "ZARPEL, Servidor de ruteos.\r\n"
                              "\r\n"
                              "Fecha:11-28-2024  Hora:21:07:45\r\n" +
                              c.keyLine + "\r\n \r\n" + c.body + "\r\n" + trailer);
    // Only what is written changes; the texts the scan matched against stay.
    EXPECT_EQ(rig.request.routeKey, c.key);
    EXPECT_EQ(rig.config.bbsCall, c.call);
  }
}

TEST(ReplyWriter, MatchesTheTextsAsReadAndWritesLineEndsAsBlanks) {
  Rig rig;
  rig.fake.memory.addFile("C:\\BBS\\SYSTEM\\HROUTE.SYS", "--QQ3XYZ.BA\r\n\"--QQ5\r\nARG.SOAM\"\r\n--QQ6\r\n");
  rig.ask("QQ4ABC", "5\r\nA", "QQ1BBS", "QQ2BBS");
  rig.config.dataDir = Text(rig.store, "C:\\BBS\\SYSTEM");
  rig.config.maxPerPart = 20;
  RouteScanner scanner(rig.reader, rig.replies, rig.store);
  scanner.scan(rig.request, rig.config);
  rig.replies.writeTrailer(scanner.totalMatches());
  EXPECT_EQ(scanner.totalMatches(), 1);
  const std::string mail = rig.mail();
  EXPECT_NE(mail.find("\r\n" + replyTitle("5  A", 1) + "\r\n"), std::string::npos) << mail;
  EXPECT_NE(mail.find("\r\nBBS's con ruteo '5  A' conocidos por QQ2BBS BBS\r\n \r\nQQ5  ARG.SOAM\r\n 1  Ruta(s)\r\n"),
            std::string::npos)
      << mail;
}

TEST(ReplyWriter, WritesTheTrailer) {
  for (std::int16_t total : std::initializer_list<std::int16_t>{0, 5, 32767}) {
    SCOPED_TRACE(total);
    Rig rig;
    rig.fake.memory.addFile(kMailIn, "before\r\n");
    rig.replies.writeTrailer(total);
    EXPECT_EQ(rig.mail(),
              "before\r\n"
              "\r\n"
              " Fin! ( " +
                  std::to_string(total) +
                  " ) rutas encontradas en total\r\n"
                  "\r\n"
                  "Gracias por usar el servidor ZarPel 1.0     73s Xandevo, qq9zzz\r\n"
                  "/EX\r\n");
  }
}

TEST(ReplyWriter, EachPartReadsTheClockOnceForItsDateLine) {
  struct Case {
    const char* name;
    std::vector<ClockReading> readings;
    std::string dateLine;
  };
  // One row a line, as a table reads best.
  // clang-format off
  const std::vector<Case> cases = {
      {"same second", {at(2024, 11, 28, 21, 7, 45, 20), at(2024, 11, 28, 21, 7, 45, 49)},
       "Fecha:11-28-2024  Hora:21:07:45"},
      {"rounded past the end of the year",
       {at(2024, 12, 31, 23, 59, 59, 70), at(2025, 1, 1, 0, 0, 0, 10)},
       "Fecha:01-01-2025  Hora:00:00:00"},
      {"49 hundredths before midnight stay",
       {at(2024, 12, 31, 23, 59, 59, 49), at(2025, 1, 1, 0, 0, 0, 10)},
       "Fecha:12-31-2024  Hora:23:59:59"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    // Two readings are queued though one should do. In the last row a second read would put
    // 00:00:00 beside 12-31-2024, a moment that never was.
    rig.fake.clock.queue(c.readings);
    rig.part(1, {}, false);
    EXPECT_EQ(rig.fake.clock.reads(), 1);
    EXPECT_EQ(dateLineOf(rig.mail()), c.dateLine);
  }
  // Now a reply of two parts: the readings differ, 45.20 and 45.49, but both round to 21:07:45, so
  // the two date lines must be equal.
  Rig rig;
  rig.fake.clock.queue(cases[0].readings);
  rig.part(1, {}, false);
  rig.part(2, {}, true);
  rig.replies.writeTrailer(0);
  EXPECT_EQ(rig.fake.clock.reads(), 2);
  EXPECT_EQ(dateLineOf(rig.mail(), 0), dateLineOf(rig.mail(), 1));
}

// Fails every file call of a reply in turn, in several ways, and cuts every
// write short; whatever the end, mail.in keeps only whole messages.
TEST(ReplyWriter, AnyFailureLeavesOnlyWholeMessages) {
  const std::string former = "OLD\r\n\x1A";
  auto reply = [](Rig& rig) {
    rig.part(1, {"--QQ3XYZ.BA.ARG.SOAM", "--QQ5XYZ.SF.ARG.SOAM"}, false);
    rig.part(2, {"--QQ6XYZ.CO.ARG.SOAM"}, true);
    rig.replies.writeTrailer(3);
  };
  std::string afterFirst;
  std::string whole;
  int calls = 0;
  {
    Rig rig;
    rig.fake.memory.addFile(kMailIn, former);
    rig.part(1, {"--QQ3XYZ.BA.ARG.SOAM", "--QQ5XYZ.SF.ARG.SOAM"}, false);
    afterFirst = rig.mail();
    rig.fake.memory.addFile(kMailIn, former);
    rig.fake.files.reset();
    reply(rig);
    whole = rig.mail();
    calls = rig.fake.files.calls();
  }
  ASSERT_GT(calls, 10);
  // Nothing stands for a short write.
  const std::vector<std::optional<DosFault>> faults = {
      DosFault::Refused, DosFault::AccessDenied, DosFault::SharingViolation, DosFault::DriveNotReady, std::nullopt};
  for (const std::optional<DosFault>& fault : faults) {
    const bool shortWrite = !fault.has_value();
    for (int k = 1; k <= calls; ++k) {
      SCOPED_TRACE(shortWrite ? "a short write" : faultName(*fault));
      SCOPED_TRACE(k);
      Rig rig;
      rig.fake.memory.addFile(kMailIn, former);
      if (shortWrite) {
        rig.fake.files.shortWriteAt(k, 10);
      } else {
        rig.fake.files.failAt(k, *fault);
      }
      const auto code = codeRaisedBy([&] { reply(rig); });
      // The end of a run: close what is open, then take out what is unfinished.
      rig.stack.table.closeAll();
      rig.stack.journal.takeOut();
      const std::string mail = rig.mail();
      EXPECT_TRUE(mail == former || mail == afterFirst || mail == whole) << ::testing::PrintToString(mail);
      const FileSystemCall op = rig.fake.files.log()[static_cast<std::size_t>(k - 1)].op;
      // A close that fails after the last message went in whole leaves it.
      if ((!shortWrite || op == FileSystemCall::Write || op == FileSystemCall::Append) && k != calls) {
        EXPECT_NE(code, std::nullopt);
        EXPECT_NE(mail, whole);
      }
      EXPECT_EQ(rig.fake.memory.openHandles(), 0);
    }
  }
}

}  // namespace
}  // namespace zarpel
