#include <gtest/gtest.h>
#include <signal.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/bbs_run.h"
#include "support/posix/server_process.h"

namespace zarpel::testing::live {
namespace {

constexpr milliseconds kGenerous{10000};
constexpr const char* kRequest = "SP ZARPEL < QQ4ABC\nARG @ QQ1BBS\nhola\n\n/EX\n";
const std::string kReport = "\x07\r\nPath/File access error in ZARPEL\r\n";
const std::string kPrompt = "\r\nHit any key to return to system";

// Route-table lines in the BBS's own form, each a match for 'ARG'.
std::string tableLines(int from, int count) {
  std::string lines;
  for (int i = from; i < from + count; ++i) lines += "V QQ" + std::to_string(i) + "XYZ.#BA.ARG.SOAM\n";
  return lines;
}

// Messages of "mail.in" that are whole: they end with the line "/EX".
std::size_t wholeMessagesIn(const DiskBbs& bbs) {
  std::size_t count = 0;
  for (const std::string& message : messagesOf(bbs.read("mail.in").value_or(""))) {
    if (message.ends_with("\r\n/EX\r\n")) ++count;
  }
  return count;
}

// A BBS directory whose import file is a directory (refused at every open,
// also for root) and whose route table is missing: the notice cannot be
// written.
struct RefusedNotice {
  RefusedNotice() {
    bbs.write("ZARPEL.CFG", "QQ2BBS\r\nSYSTEM\r\n20\r\n");
    bbs.write("REQ.IN", kRequest);
    bbs.makeDirectory("SYSTEM");
    bbs.makeDirectory("mail.in");
  }
  Launch launch(End in, End out) const { return Launch{{"REQ.IN"}, bbs.root(), in, out}; }
  DiskBbs bbs;
};

TEST(AbortedBinary, ReportsARefusedNoticeAndEndsAtOnceWithoutATerminal) {
  struct Row {
    const char* what;
    End in;
    End out;
  };
  const Row rows[] = {
      {"input /dev/null, output a pipe", End::DevNull, End::Pipe},
      {"input a pipe held open, output a pipe", End::Pipe, End::Pipe},
      {"input a terminal, output a pipe", End::Terminal, End::Pipe},
      {"input a pipe held open, output a terminal", End::Pipe, End::Terminal},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    RefusedNotice setup;
    Server server(setup.launch(row.in, row.out));
    // A server waiting for a key would be killed here, and the row fails.
    EXPECT_EQ(server.waitForExit(kGenerous), std::optional<int>(1));
    EXPECT_EQ(server.out(), kReport);
    EXPECT_EQ(server.err(), "zarpel: error 75: Path/File access error: " + setup.bbs.path("mail.in") + "\n");
    EXPECT_TRUE(std::filesystem::is_directory(setup.bbs.path("mail.in")));
  }
}

// The key ends the wait; so do Ctrl-C and a stopping signal, so that a
// server stopped at its prompt does not stay there.
TEST(AbortedBinary, OnATerminalPromptsAndWaitsForAKey) {
  struct Row {
    const char* what;
    const char* keys;  // typed, or nothing when a signal is sent
    int signal;
  };
  const Row rows[] = {{"a key", "x", 0}, {"Ctrl-C", "\x03", 0}, {"SIGTERM", nullptr, SIGTERM}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    RefusedNotice setup;
    Server server(setup.launch(End::Terminal, End::Terminal));
    ASSERT_TRUE(server.waitForOutput(kPrompt, kGenerous)) << server.out();
    // Well past the short pause before the wait: the server must still be there.
    EXPECT_TRUE(server.stillRunningAfter(milliseconds(600)));
    auto end = [&] { row.keys != nullptr ? server.type(row.keys) : server.signal(row.signal); };
    end();
    // A machine slow enough to be still in the pause has discarded that key.
    for (int retry = 0; retry < 3 && server.stillRunningAfter(milliseconds(2000)); ++retry) end();
    EXPECT_EQ(server.waitForExit(kGenerous), std::optional<int>(1));
    EXPECT_EQ(server.out(), kReport + kPrompt + "\r\n");
    EXPECT_EQ(server.err(), "zarpel: error 75: Path/File access error: " + setup.bbs.path("mail.in") + "\n");
  }
}

// The route table is a FIFO the test feeds, so the server is known to be in
// the middle of the scan when the signal comes: two parts are whole in
// "mail.in", and the lines fed after the signal would make more.
struct FedScan {
  explicit FedScan(bool ignoreSigint = false) {
    bbs.write("ZARPEL.CFG", "QQ2BBS\r\nSYSTEM\r\n2\r\n");
    bbs.write("REQ.IN", kRequest);
    makeFifo(bbs.path("SYSTEM/hroute.sys"));
    feed.emplace(bbs.path("SYSTEM/hroute.sys"));
    feed->write(tableLines(10, 4));
    server.emplace(Launch{{"REQ.IN"}, bbs.root(), End::DevNull, End::Pipe, ignoreSigint});
  }
  // Sends the signal once two parts are whole, then feeds the rest.
  ::testing::AssertionResult signalMidScan(int number) {
    if (!eventually([this] { return wholeMessagesIn(bbs) >= 2; }, kGenerous)) {
      return ::testing::AssertionFailure() << "no two parts in mail.in; stderr: " << server->err();
    }
    server->signal(number);
    std::this_thread::sleep_for(milliseconds(50));
    feed->write(tableLines(14, 4));
    feed->close();
    return ::testing::AssertionSuccess();
  }
  DiskBbs bbs;
  std::optional<FifoFeed> feed;
  std::optional<Server> server;
};

// Every signal that would end the process without a core is taken as the
// break: none may cut a message short.
TEST(AbortedBinary, EachStoppingSignalIsTheBreakKey) {
  for (int number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGALRM, SIGUSR1, SIGUSR2, SIGXCPU, SIGPWR}) {
    SCOPED_TRACE(strsignal(number));
    FedScan scan;
    ASSERT_TRUE(scan.signalMidScan(number));
    EXPECT_EQ(scan.server->waitForExit(kGenerous), std::optional<int>(1));
    EXPECT_EQ(scan.server->out(), "*Break*");
    EXPECT_EQ(scan.server->err(), "zarpel: break\n");
    const std::vector<std::string> messages = messagesOf(scan.bbs.read("mail.in").value_or(""));
    ASSERT_EQ(messages.size(), 2u);
    for (std::size_t part = 0; part < messages.size(); ++part) {
      SCOPED_TRACE(part + 1);
      EXPECT_NE(messages[part].find("Parte " + std::to_string(part + 1) + " \r\n"), std::string::npos);
      EXPECT_NE(messages[part].find(" 2  Ruta(s)\r\n\r\n/EX\r\n"), std::string::npos) << messages[part];
    }
  }
}

// The BBS starts its servers with SIGINT ignored; the run then answers.
TEST(AbortedBinary, AnIgnoredSigintStaysIgnored) {
  FedScan scan(true);
  ASSERT_TRUE(scan.signalMidScan(SIGINT));
  EXPECT_EQ(scan.server->waitForExit(kGenerous), std::optional<int>(0));
  EXPECT_EQ(scan.server->out(), "");
  EXPECT_EQ(scan.server->err(), "");
  const std::vector<std::string> messages = messagesOf(scan.bbs.read("mail.in").value_or(""));
  ASSERT_EQ(messages.size(), 5u);  // four parts, then the empty last part with the trailer
  EXPECT_NE(messages.back().find(" Fin! ( 8 ) rutas encontradas en total\r\n"), std::string::npos);
}

// The BBS may close the pipe that is the server's standard output: the
// console writes are passed over and the run ends as it would have.
TEST(AbortedBinary, AClosedStandardOutputChangesNothing) {
  {
    SCOPED_TRACE("banner");
    DiskBbs bbs;
    Server server(Launch{{}, bbs.root(), End::DevNull, End::ClosedPipe});
    EXPECT_EQ(server.waitForExit(kGenerous), std::optional<int>(0));
    EXPECT_EQ(server.err(), "");
  }
  {
    SCOPED_TRACE("notice");
    DiskBbs bbs;
    bbs.write("ZARPEL.CFG", "QQ2BBS\r\nSYSTEM\r\n20\r\n");
    bbs.write("REQ.IN", kRequest);
    bbs.makeDirectory("SYSTEM");
    Server server(Launch{{"REQ.IN"}, bbs.root(), End::DevNull, End::ClosedPipe});
    EXPECT_EQ(server.waitForExit(kGenerous), std::optional<int>(1));
    EXPECT_EQ(server.err(), "zarpel: error 53: File not found: " + bbs.path("SYSTEM/hroute.sys") + "\n");
    EXPECT_EQ(bbs.read("mail.in").value_or("<missing>"), notice("QQ2BBS"));
  }
}

}  // namespace
}  // namespace zarpel::testing::live
