#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/bbs_run.h"

namespace zarpel::testing {
namespace {

std::string configWith(const std::string& dataDir, int quota) {
  return "QQ2BBS\r\n" + dataDir + "\r\n" + std::to_string(quota) + "\r\n";
}

std::string requestFor(const std::string& key) { return "SP ZARPEL < QQ4ABC\n" + key + " @ QQ1BBS\nhola\n\n/EX\n"; }

// Matching lines "V QQ<k>XYZ.#BA.ARG.SOAM" for k in [from, to], each followed
// by a line that does not match.
std::string argLines(int from, int to) {
  std::string bytes;
  for (int k = from; k <= to; ++k) {
    bytes += "V QQ" + std::to_string(k) + "XYZ.#BA.ARG.SOAM\r\nV QQ" + std::to_string(k) + "ABC.#NRW.DEU.EU\r\n";
  }
  return bytes;
}

Routes argRoutes(int from, int to) {
  Routes routes;
  for (int k = from; k <= to; ++k) routes.push_back("QQ" + std::to_string(k) + "XYZ.#BA.ARG.SOAM");
  return routes;
}

const std::string kTypicalTable =
    "V QQ3XYZ.#BA.ARG.SOAM\r\n"
    "V QQ7ABC.#NRW.DEU.EU\r\n"
    "V QQ5XYZ.#SF.ARG.SOAM\r\n"
    "# QQ6XYZ.#CO.ARG.SOAM\r\n";

TEST(RouteScanner, AnswersEachTableAsItsPartsAndTotal) {
  std::string manyArg;
  for (int k = 0; k < 2001; ++k) manyArg += "V ARG\r\n";
  struct Row {
    const char* what;
    std::string key;
    int quota;
    std::string table;
    std::vector<Routes> parts;  // the last one is the final part
    int total;
  };
  const Row rows[] = {
      {"typical request: three matches, one final part",
       "ARG",
       20,
       kTypicalTable,
       {{"QQ3XYZ.#BA.ARG.SOAM", "QQ5XYZ.#SF.ARG.SOAM", "QQ6XYZ.#CO.ARG.SOAM"}},
       3},
      {"no field holds the key", "USA", 20, kTypicalTable, {{}}, 0},
      {"quota 3, seven matches", "ARG", 3, argLines(1, 7), {argRoutes(1, 3), argRoutes(4, 6), argRoutes(7, 7)}, 7},
      // The final part says it knows no route although the run found six.
      {"quota 3, exactly six matches", "ARG", 3, argLines(1, 6), {argRoutes(1, 3), argRoutes(4, 6), {}}, 6},
      // A quota below 1 is taken as 2000, not as a part after every field.
      {"quota 0", "ARG", 0, "V QQ1.ARG\r\nV QQ2.DEU\r\nV QQ3.ARG\r\n", {{"QQ1.ARG", "QQ3.ARG"}}, 2},
      {"negative quota", "ARG", -7, "V QQ1.ARG\r\nV QQ2.DEU\r\nV QQ3.ARG\r\n", {{"QQ1.ARG", "QQ3.ARG"}}, 2},
      {"quota 0 makes parts of 2000", "ARG", 0, manyArg, {Routes(2000, "ARG"), {"ARG"}}, 2001},
      {"overlapping occurrences each count", "AA", 20, "V XAAA\r\nV QQ1.ARG\r\n", {{"XAAA", "XAAA"}}, 2},
      // The quota is tested once per field, so a field can overfill its part.
      {"a field overfills its part", "AA", 1, "V XAAA\r\nV AA\r\n", {{"XAAA", "XAAA"}, {"AA"}, {}}, 3},
      {"commas cut a line into fields",
       "ARG",
       1,
       "V QQ3XYZ.BA.ARG, QQ5XYZ.SF.ARG\r\n",
       {{"QQ3XYZ.BA.ARG"}, {"5XYZ.SF.ARG"}, {}},
       2},
      {"lower-case key finds lower case only",
       "arg",
       20,
       "V QQ3XYZ.BA.ARG\r\nV qq5xyz.sf.arg\r\nV QQ6XYZ.CO.Arg\r\n",
       {{"qq5xyz.sf.arg"}},
       1},
      {"upper-case key finds upper case only",
       "ARG",
       20,
       "V QQ3XYZ.BA.ARG\r\nV qq5xyz.sf.arg\r\nV QQ6XYZ.CO.Arg\r\n",
       {{"QQ3XYZ.BA.ARG"}},
       1},
      {"key at the start and at the very end of a field", "ARG", 20, "ARG.X\r\nV Q.ARG\r\n", {{"G.X", "Q.ARG"}}, 2},
      {"key longer than every field", "ARGENTINA", 20, "ARGENTIN\r\nV ARGEN\r\nARG\r\n", {{}}, 0},
      {"LF-only line ends read line by line",
       "ARG",
       20,
       "V QQ3XYZ.#BA.ARG.SOAM\nV QQ7ABC.#NRW.DEU.EU\nV QQ5XYZ.#SF.ARG.SOAM\n# QQ6XYZ.#CO.ARG.SOAM\n",
       {{"QQ3XYZ.#BA.ARG.SOAM", "QQ5XYZ.#SF.ARG.SOAM", "QQ6XYZ.#CO.ARG.SOAM"}},
       3},
      {"LF-only line ends, quota 1", "ARG", 1, "V QQ1.ARG\nV QQ2.DEU\nV QQ3.ARG\n", {{"QQ1.ARG"}, {"QQ3.ARG"}, {}}, 2},
      {"last line without a line end", "ARG", 1, "V QQ1.ARG\r\nV QQ2.ARG", {{"QQ1.ARG"}, {"QQ2.ARG"}, {}}, 2},
      // The empty line is one more field, which matches nothing.
      {"table ending in an empty line", "ARG", 1, "V QQ1.ARG\r\n\r\n", {{"QQ1.ARG"}, {}}, 1},
      {"an empty line inside the table", "ARG", 1, "V QQ1.ARG\r\n\r\nV QQ2.ARG\r\n", {{"QQ1.ARG"}, {"QQ2.ARG"}, {}}, 2},
      {"Ctrl-Z ends the table", "ARG", 20, "V QQ1.ARG\r\n\x1aV QQ2.ARG\r\n", {{"QQ1.ARG"}}, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    FakePlatform fake;
    BbsSetup setup;
    setup.config = configWith("C:\\BBS\\SYSTEM", row.quota);
    setup.request = requestFor(row.key);
    setup.table = row.table;
    install(fake, setup);

    EXPECT_EQ(runOnFake(fake), 0);
    EXPECT_EQ(mailIn(fake), wholeReply(row.key, row.parts, row.total));
    EXPECT_EQ(fake.console.out, "");
    EXPECT_EQ(fake.console.err, "");
    EXPECT_EQ(fake.memory.openHandles(), 0);
  }
}

// Each part reads the clock for itself, and each reading is rounded.
TEST(RouteScanner, WorkedExampleReadsTheClockOncePerPart) {
  FakePlatform fake;
  BbsSetup setup;
  setup.config = configWith("C:\\BBS\\SYSTEM", 2);
  setup.table = "--QQ3XYZ.BA.ARG.SOAM\r\n--QQ5XYZ.SF.ARG.SOAM\r\n--QQ6XYZ.CO.ARG.SOAM\r\n";
  setup.mailIn = "";
  install(fake, setup);
  fake.clock.queue({{2024, 11, 28, 21, 7, 45, 20}, {2024, 11, 28, 21, 7, 45, 70}});

  EXPECT_EQ(runOnFake(fake), 0);
  EXPECT_EQ(mailIn(fake), replyPart("ARG", 1, {"QQ3XYZ.BA.ARG.SOAM", "QQ5XYZ.SF.ARG.SOAM"}, false, "21:07:45") +
                              replyPart("ARG", 2, {"QQ6XYZ.CO.ARG.SOAM"}, true, "21:07:46") + replyTrailer(3));
  EXPECT_EQ(fake.clock.reads(), 2);

  // The table stays open while the parts before the last are written, and is
  // closed before the last one, which goes in with the trailer: "mail.in" is
  // opened once for each message.
  std::vector<std::string> opensAndCloses;
  for (const CallRecord& call : fake.files.log()) {
    if (call.op != FileSystemCall::Open && call.op != FileSystemCall::Create && call.op != FileSystemCall::Close)
      continue;
    if (call.path != "C:\\BBS\\SYSTEM\\HROUTE.SYS" && call.path != kMailIn) continue;
    opensAndCloses.push_back(std::string(nameOf(call.op)) + " " + call.path);
  }
  EXPECT_EQ(opensAndCloses, (std::vector<std::string>{
                                "Open C:\\BBS\\SYSTEM\\HROUTE.SYS",
                                "Create C:\\BBS\\MAIL.IN",
                                "Close C:\\BBS\\MAIL.IN",
                                "Close C:\\BBS\\SYSTEM\\HROUTE.SYS",
                                "Create C:\\BBS\\MAIL.IN",
                                "Close C:\\BBS\\MAIL.IN",
                            }));
}

TEST(RouteScanner, EmptyDataDirReadsTheTableAtTheRootOfTheDrive) {
  FakePlatform fake;
  BbsSetup setup;
  setup.config = "QQ2BBS\r\n\r\n20\r\n";
  install(fake, setup);
  fake.memory.addFile("C:\\HROUTE.SYS", "V QQ9ROOT.#BA.ARG.SOAM\r\n");

  EXPECT_EQ(runOnFake(fake), 0);
  EXPECT_EQ(mailIn(fake), wholeReply("ARG", {{"QQ9ROOT.#BA.ARG.SOAM"}}, 1));
}

// A failed scan leaves "mail.in" with what it held before and the parts that
// were whole before the failure; neither the final part nor the trailer.
TEST(RouteScanner, FailedScanKeepsOnlyTheWholePartsBeforeIt) {
  const char* const kPastEnd = "zarpel: error 62: Input past end of file: C:\\BBS\\SYSTEM\\HROUTE.SYS\n";
  const std::string before = "SP QQ8OLD @ QQ2BBS\r\nearlier\r\n\r\n/EX\r\n";
  struct Row {
    const char* what;
    int quota;
    std::string table;
    std::string written;  // by the run before it failed
    const char* err;
  };
  std::string manyRoutes;
  for (int k = 0; k < 2001; ++k) manyRoutes += "V ARG\r\n";
  const Row rows[] = {
      {"empty table", 20, "", "", kPastEnd},
      {"nothing before Ctrl-Z", 20, "\x1aV QQ1.ARG\r\n", "", kPastEnd},
      {"only blanks", 20, "   ", "", kPastEnd},
      {"blanks without a line end after the last line", 20, "V QQ1.ARG\r\nV QQ2.ARG\r\n  ", "", kPastEnd},
      {"blanks without a line end, parts written before", 1, "V QQ1.ARG\r\nV QQ2.ARG\r\n  ",
       replyPart("ARG", 1, {"QQ1.ARG"}, false) + replyPart("ARG", 2, {"QQ2.ARG"}, false), kPastEnd},
      {"2001 matches in one part", 3000, manyRoutes, "", "zarpel: error 9: Subscript out of range\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    for (const bool hadMail : {false, true}) {
      SCOPED_TRACE(hadMail ? "mail.in held a message" : "no mail.in");
      FakePlatform fake;
      BbsSetup setup;
      setup.config = configWith("C:\\BBS\\SYSTEM", row.quota);
      setup.table = row.table;
      if (hadMail) setup.mailIn = before;
      install(fake, setup);

      EXPECT_EQ(runOnFake(fake), 1);
      const std::string expected = (hadMail ? before : "") + row.written;
      EXPECT_EQ(mailIn(fake), expected.empty() ? "<missing>" : expected);
      EXPECT_EQ(fake.console.out, "");
      EXPECT_EQ(fake.console.err, row.err);
      EXPECT_EQ(fake.memory.openHandles(), 0);
    }
  }
}

TEST(RouteScanner, TwoThousandMatchesFitOnePart) {
  std::string table;
  for (int k = 0; k < 2000; ++k) table += "V ARG\r\n";
  FakePlatform fake;
  BbsSetup setup;
  setup.config = configWith("C:\\BBS\\SYSTEM", 3000);
  setup.table = table;
  install(fake, setup);

  EXPECT_EQ(runOnFake(fake), 0);
  EXPECT_EQ(mailIn(fake), wholeReply("ARG", {Routes(2000, "ARG")}, 2000));
}

// The field as read is a text of the run beside its stored copy, so a field
// longer than half the text store cannot be stored.
TEST(RouteScanner, LongFieldNeedsRoomForItselfAndItsCopy) {
  struct Row {
    std::size_t length;
    int status;
  };
  for (const Row row : {Row{25000, 0}, Row{27000, 1}}) {
    SCOPED_TRACE(row.length);
    const std::string route = std::string(row.length - 5, 'x') + ".ARG";
    FakePlatform fake;
    BbsSetup setup;
    setup.table = "V " + route + "\r\n";
    install(fake, setup);

    EXPECT_EQ(runOnFake(fake), row.status);
    if (row.status == 0) {
      EXPECT_TRUE(mailIn(fake) == wholeReply("ARG", {{route}}, 1));
    } else {
      EXPECT_FALSE(fake.memory.exists(kMailIn));
      EXPECT_EQ(fake.console.err, "zarpel: error 14: Out of string space\n");
    }
  }
}

// The total passes 32767 in the 17th part of 2000: 16 whole parts stay.
TEST(RouteScanner, TotalPast32767Overflows) {
  std::string table;
  for (int k = 0; k < 32768; ++k) table += "V A\r\n";
  FakePlatform fake;
  BbsSetup setup;
  setup.config = configWith("C:\\BBS\\SYSTEM", 2000);
  setup.request = requestFor("A");
  setup.table = table;
  install(fake, setup);

  EXPECT_EQ(runOnFake(fake), 1);
  std::string expected;
  for (int k = 1; k <= 16; ++k) expected += replyPart("A", k, Routes(2000, "A"), false);
  EXPECT_EQ(mailIn(fake), expected);
  EXPECT_EQ(fake.console.err, "zarpel: error 6: Overflow\n");
}

}  // namespace
}  // namespace zarpel::testing
