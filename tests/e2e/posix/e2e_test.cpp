#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/posix/posix_host_texts.h"
#include "support/bbs_run.h"
#include "support/posix/server_process.h"
#include "support/worked_example.h"
#include "tools/import_check.h"

namespace zarpel::testing {
namespace {

// libfaketime: a plain date stops the clock there; '@' starts it there, and
// "i0.50" steps it half a second at each reading, so that successive
// readings are exact.
constexpr const char* kStoppedClock = "2024-11-28 21:07:45";
constexpr const char* kSteppingClock = "@2024-11-28 21:07:45.20 i0.50";

const std::string kRequest = "SP ZARPEL < QQ4ABC\nARG @ QQ1BBS\nhola, que rutas tienen?\n\n/EX\n";

const std::string kTable =
    "V QQ3XYZ.#BA.ARG.SOAM\r\n"
    "V QQ7ABC.#NRW.DEU.EU\r\n"
    "V QQ5XYZ.#SF.ARG.SOAM\r\n"
    "# QQ6XYZ.#CO.ARG.SOAM\r\n"
    "V QQ8DEF.#PR.BRA.SOAM\r\n";

const std::string kTypicalReply =
    wholeReply("ARG", {{"QQ3XYZ.#BA.ARG.SOAM", "QQ5XYZ.#SF.ARG.SOAM", "QQ6XYZ.#CO.ARG.SOAM"}}, 3);

// A server directory as the BBS has it: the configuration and "mail.in"
// beside the server, the route table in the BBS's system directory, the
// request in its data directory, named by its absolute path.
class ServerBinary : public ::testing::Test {
 protected:
  void SetUp() override {
    setConfig(bbs_.path("system"), 20);
    bbs_.write("fbb/l_serv01.in", kRequest);
    bbs_.write("system/hroute.sys", kTable);
  }

  void setConfig(const std::string& dataDir, int quota) {
    bbs_.write("ZARPel.cfg", "QQ2BBS\r\n" + dataDir + "\r\n" + std::to_string(quota) + "\r\n");
  }

  ProcessResult run(std::optional<std::string> clock = std::nullopt) {
    return runBinary(ServerRun{{bbs_.path("fbb/l_serv01.in")}, bbs_.root(), std::move(clock)});
  }

  DiskBbs bbs_;
};

TEST_F(ServerBinary, AnswersTheTypicalRequest) {
  const ProcessResult result = run(kStoppedClock);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(bbs_.read("mail.in"), kTypicalReply);
}

// On this host the route table's lines may end with a line feed alone.
TEST_F(ServerBinary, ReadsALineFeedTableLineByLine) {
  std::string table = kTable;
  std::erase(table, '\r');
  bbs_.write("system/hroute.sys", table);

  const ProcessResult result = run(kStoppedClock);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(bbs_.read("mail.in"), kTypicalReply);
}

// File offsets and time are 64 bits wide on every host, 32-bit ones too: a
// "mail.in" past 2 and 4 GB (sparse, so that it costs no disk) takes the
// reply at its end, behind a line end of its own, as the file's last byte
// is no line feed; and a date past 2038 is that date.
TEST_F(ServerBinary, WorksPastThirtyTwoBitsOfOffsetAndTime) {
  for (const std::uintmax_t size : {std::uintmax_t{3} << 30, std::uintmax_t{5} << 30}) {
    SCOPED_TRACE(size);
    bbs_.write("mail.in", "earlier\r\n");
    std::filesystem::resize_file(bbs_.path("mail.in"), size);
    const ProcessResult result = run(kStoppedClock);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    const std::string written = std::string("\0\r\n", 3) + kTypicalReply;
    EXPECT_EQ(std::filesystem::file_size(bbs_.path("mail.in")), size - 1 + written.size());
    std::ifstream in(bbs_.path("mail.in"), std::ios::binary);
    in.seekg(static_cast<std::streamoff>(size - 1));
    std::string tail(written.size(), '?');
    in.read(tail.data(), static_cast<std::streamsize>(tail.size()));
    EXPECT_EQ(tail, written);
  }
  std::filesystem::remove(bbs_.path("mail.in"));

  const ProcessResult result = run("2040-02-29 13:14:15");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  std::string reply = kTypicalReply;
  const std::string stamp = "Fecha:11-28-2024  Hora:21:07:45";
  reply.replace(reply.find(stamp), stamp.size(), "Fecha:02-29-2040  Hora:13:14:15");
  EXPECT_EQ(bbs_.read("mail.in"), reply);
}

// Two parts, each reading the clock for itself: 45.20 stays 45, 45.70
// carries to 46.
TEST_F(ServerBinary, WritesTheWorkedExampleByteForByte) {
  if (kUnderEmulator) {
    GTEST_SKIP() << "the emulator reads the wall clock a number of times of its own before the server starts, "
                    "and each reading steps the clock; the in-process tests hold the readings per part";
  }
  setConfig(bbs_.path("system"), 2);
  bbs_.write("system/hroute.sys",
             "--QQ3XYZ.BA.ARG.SOAM\r\n"
             "--QQ7ABC.NRW.DEU.EU\r\n"
             "--QQ5XYZ.SF.ARG.SOAM\r\n"
             "--QQ6XYZ.CO.ARG.SOAM\r\n");
  bbs_.write("mail.in", "");

  const ProcessResult result = run(kSteppingClock);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(bbs_.read("mail.in"), kWorkedExampleMailIn);
}

// Whether the host's root directory holds an entry that the server would
// take for the route table.
bool rootHasRouteTable() {
  for (const auto& entry : std::filesystem::directory_iterator("/")) {
    std::string name = entry.path().filename().string();
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (name == "HROUTE.SYS") return true;
  }
  return false;
}

// Routes built to end a reply early, as the real BBS met them: a route that
// begins with '/EX', and one whose 80th byte would start a piece with '/EX'.
// The BBS must store every part whole.
TEST_F(ServerBinary, RoutesThatWouldEndTheReplyEarlyAreStoredWhole) {
  const std::string long79(79, 'R');
  bbs_.write("system/hroute.sys", "V /EXQQ8.ARG\r\nV QQ3XYZ.#BA.ARG.SOAM\r\nV " + long79 +
                                      "/EXIT.ARG\r\nV /ab.ARG\r\nV QQ5XYZ.#SF.ARG.SOAM\r\n");
  setConfig(bbs_.path("system"), 2);

  const ProcessResult result = run(kStoppedClock);
  ASSERT_EQ(result.status, 0) << result.err;
  const std::string mail = bbs_.read("mail.in").value_or("");
  EXPECT_NE(mail.find("\r\n /EXQQ8.ARG\r\n"), std::string::npos);
  EXPECT_NE(mail.find("\r\n" + long79 + " /EXIT.ARG\r\n"), std::string::npos);
  const ImportReading reading = readImportFile(mail);
  ASSERT_EQ(reading.messages.size(), 3u);
  for (const CheckedMessage& message : reading.messages) {
    EXPECT_EQ(message.verdict, Verdict::StoredWhole) << message.cutReason << message.discardReason;
  }
  EXPECT_TRUE(reading.skipped.empty());
}

// What a sysop sees of the same routes: zarpel-try says each message is
// stored whole.
TEST_F(ServerBinary, ZarpelTryFindsTheRoutesThatWouldEndTheReplyStoredWhole) {
  bbs_.write("system/hroute.sys", "V /EXQQ8.ARG\r\nV " + std::string(79, 'R') + "/EXIT.ARG\r\n");
  setConfig("system", 1);
  const ProcessResult result = runBinary(ServerRun{{"--dir", bbs_.root()}, "", std::nullopt, ZARPEL_TRY_BINARY});
  EXPECT_EQ(result.status, 0) << result.out << result.err;
  EXPECT_NE(result.out.find("the BBS would store 3 of 3 messages whole."), std::string::npos) << result.out;
}

// The options answer and touch no file, also where a configuration waits
// to be read; an unknown one says so on standard error with status 2.
TEST(ServerBinaryOptions, AnswerAndTouchNothing) {
  const std::string usage(posixHostTexts().usage);
  const std::string version = "zarpel " ZARPEL_VERSION "\n";
  const std::string tryHelp = "Try 'zarpel --help'.\n";
  struct Row {
    std::vector<std::string> args;
    int status;
    std::string out;
    std::string err;
  };
  const Row rows[] = {
      {{"--help"}, 0, usage, ""},
      {{"-h"}, 0, usage, ""},
      {{"--version"}, 0, version, ""},
      {{"-V"}, 0, version, ""},
      {{" ", "-V"}, 0, version, ""},
      {{"--bogus"}, 2, "", "zarpel: unknown option: --bogus\n" + tryHelp},
      {{"--help", "x"}, 2, "", "zarpel: unknown option: --help x\n" + tryHelp},
      {{"-x"}, 2, "", "zarpel: unknown option: -x\n" + tryHelp},
      {{"-\x1b]0;x\x07"}, 2, "", "zarpel: unknown option: -\\x1b]0;x\\x07\n" + tryHelp},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.args.front() + (row.args.size() > 1 ? " " + row.args[1] : ""));
    DiskBbs bbs;
    bbs.write("ZARPel.cfg", "QQ2BBS\r\nsystem\r\n20\r\n");
    const ProcessResult result = runBinary(ServerRun{row.args, bbs.root(), std::nullopt});
    EXPECT_EQ(result.status, row.status);
    EXPECT_EQ(result.out, row.out);
    EXPECT_EQ(result.err, row.err);
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(bbs.root())) ++entries;
    EXPECT_EQ(entries, 1u) << "only ZARPel.cfg";
  }
  // The usage is this host's.
  EXPECT_NE(usage.find("cd SERVERDIR ; ./zarpel"), std::string::npos);
  EXPECT_NE(usage.find("man zarpel"), std::string::npos);
  EXPECT_EQ(usage.find('\r'), std::string::npos);
}

// A run that does not answer ends with status 1 and says why on standard
// error; "mail.in" gets the notice for a missing table and nothing else.
TEST(ServerBinaryFailing, EndsWithStatusOne) {
  const std::string earlier = "SP QQ8OLD @ QQ2BBS\r\nantes\r\n\r\n/EX\r\n";
  struct Row {
    const char* what;
    const char* dataDir;  // below the BBS directory; "" leaves it empty
    std::optional<std::string> table;
    std::optional<std::string> mailBefore;
    std::optional<std::string> mailAfter;
    const char* out;
    const char* err;
  };
  const Row rows[] = {
      // The line names the file: what exists as the host spells it, the rest as written.
      {"missing directory", "nowhere", kTable, earlier, earlier, "",
       "zarpel: error 76: Path not found: ROOT/nowhere/hroute.sys\n"},
      {"empty table", "system", "", std::nullopt, std::nullopt, "",
       "zarpel: error 62: Input past end of file: ROOT/system/hroute.sys\n"},
      {"empty table after earlier mail", "system", "", earlier, earlier, "",
       "zarpel: error 62: Input past end of file: ROOT/system/hroute.sys\n"},
      {"missing table", "SYSTEM", std::nullopt, earlier, earlier + notice("QQ2BBS"), "\x07",
       "zarpel: error 53: File not found: ROOT/system/hroute.sys\n"},
      // An empty directory names the root of the drive, the host's root.
      {"empty data directory", "", kTable, std::nullopt, notice("QQ2BBS"), "\x07",
       "zarpel: error 53: File not found: /hroute.sys\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const std::string dataDir = row.dataDir;
    if (dataDir.empty() && rootHasRouteTable()) continue;
    DiskBbs bbs;
    bbs.write("ZARPel.cfg", "QQ2BBS\r\n" + (dataDir.empty() ? "" : bbs.path(dataDir)) + "\r\n20\r\n");
    bbs.write("fbb/l_serv01.in", kRequest);
    bbs.makeDirectory("system");
    if (row.table) bbs.write("system/hroute.sys", *row.table);
    if (row.mailBefore) bbs.write("mail.in", *row.mailBefore);

    const ProcessResult result = runBinary(ServerRun{{bbs.path("fbb/l_serv01.in")}, bbs.root(), std::nullopt});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, row.out);
    std::string err = row.err;
    if (const std::size_t root = err.find("ROOT"); root != std::string::npos) err.replace(root, 4, bbs.root());
    EXPECT_EQ(result.err, err);
    EXPECT_EQ(bbs.read("mail.in"), row.mailAfter);
  }
}

// A drive other than C: names no directory of this host: the line shows
// the name as the rules built it, the drive upper-cased, each component as
// written; a name refused as it stands is shown as given.
TEST(ServerBinaryFailing, NamesAFileOnAnotherDriveAsBuilt) {
  struct Row {
    const char* dataDir;
    const char* err;
  };
  const Row rows[] = {
      {"d:\\sys\\..\\Sys", "zarpel: error 53: File not found: D:\\Sys\\hroute.sys\n"},
      {"d:sys", "zarpel: error 68: Device unavailable: d:sys\\hroute.sys\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.dataDir);
    DiskBbs bbs;
    bbs.write("ZARPel.cfg", std::string("QQ2BBS\r\n") + row.dataDir + "\r\n20\r\n");
    bbs.write("fbb/l_serv01.in", kRequest);
    const ProcessResult result = runBinary(ServerRun{{bbs.path("fbb/l_serv01.in")}, bbs.root(), std::nullopt});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, row.err);
  }
}

}  // namespace
}  // namespace zarpel::testing

namespace zarpel::testing {
namespace {

// Started by hand, with no argument or only blanks, the server prints its
// banner and touches no file, not even a missing configuration.
TEST(ServerBinaryBanner, PrintsTheBannerAndTouchesNothing) {
  const std::vector<std::vector<std::string>> commands = {{}, {"  "}, {"", " "}};
  for (const auto& args : commands) {
    SCOPED_TRACE(args.size());
    DiskBbs bbs;
    const ProcessResult result = runBinary(ServerRun{args, bbs.root(), std::nullopt});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, kBanner);
    EXPECT_EQ(result.err, "");
    EXPECT_FALSE(bbs.read("mail.in").has_value());
  }
}

}  // namespace
}  // namespace zarpel::testing
