// The real binary keeps to its own bytes of "mail.in": no standard stream
// can become the file, a file taken away between two messages is made anew,
// another program's end marks and messages stay whole, a cut message never
// glues itself to another program's, and a full standard output pipe does
// not hold a stop. Every "mail.in" is read as the BBS reads it.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/bbs_run.h"
#include "support/posix/server_process.h"
#include "support/posix/stored_messages.h"

namespace zarpel::testing::live {
namespace {

constexpr milliseconds kGenerous{20000};
const std::string kOld = "SP QQ9OLD @ QQ1BBS\r\nanterior\r\n/EX\r\n";
const std::string kOther = "SP QQ9OTH @ QQ1BBS\r\notro programa\r\n/EX\r\n";

// The launch with the room a message needs unforeseen, as on a file system
// that reserves nothing, so that on a full disk a write falls short and the
// take-out has work.
std::optional<Launch> withoutRoomFirst(const Launch& launch) { return traced(launch, {"fallocate:error=EOPNOTSUPP"}); }

// Standard input and output closed, as a start script's "<&- >&-" leaves
// them: "mail.in" must not become descriptor 1, where '*Break*' would go
// over its first bytes.
TEST(OwnBytes, ClosedStandardStreamsAndABreakLeaveMailInItsBytes) {
  DiskBbs bbs;
  bbs.write("ZARPel.cfg", "QQ2BBS\r\nsystem\r\n1\r\n");
  bbs.write("a.in", requestFrom("QQ4ABC"));
  bbs.write("mail.in", kOld);
  makeFifo(bbs.path("system/hroute.sys"));
  FifoFeed feed(bbs.path("system/hroute.sys"));
  feed.write(matchingLines(3));
  Launch launch{{bbs.path("a.in")}, bbs.root()};
  launch.in = End::Closed;
  launch.out = End::Closed;
  Server server(launch);
  ASSERT_TRUE(eventually([&] { return messagesOf(bbs.read("mail.in").value_or("")).size() >= 4; }, kGenerous));
  server.signal(SIGTERM);
  EXPECT_EQ(server.waitForExit(kGenerous), std::optional<int>(1));
  EXPECT_EQ(server.err(), "zarpel: break\n");

  const std::string mail = bbs.read("mail.in").value_or("");
  EXPECT_EQ(mail.substr(0, kOld.size()), kOld);
  EXPECT_EQ(mail.find("*Break*"), std::string::npos);
  const Stored stored = storedFrom(mail);
  EXPECT_EQ(stored.lost, 0);
  EXPECT_EQ(wholeFor(stored, "QQ9OLD"), 1);
  EXPECT_EQ(wholeFor(stored, "QQ4ABC"), 3);
}

// The BBS takes "mail.in" away to import it (or another program removes
// it) between two messages of a run: the next message goes to a new
// "mail.in", with no notice and no failure, and nothing is lost.
TEST(OwnBytes, MailInTakenAwayBetweenTwoMessagesIsMadeAnew) {
  for (const bool renamed : {true, false}) {
    SCOPED_TRACE(renamed ? "renamed" : "deleted");
    DiskBbs bbs;
    bbs.write("ZARPel.cfg", "QQ2BBS\r\nsystem\r\n1\r\n");
    bbs.write("a.in", requestFrom("QQ4ABC"));
    makeFifo(bbs.path("system/hroute.sys"));
    FifoFeed feed(bbs.path("system/hroute.sys"));
    feed.write(matchingLines(1));
    Server server(Launch{{bbs.path("a.in")}, bbs.root()});
    // The first part is in; the table keeps the run waiting for the next.
    ASSERT_TRUE(eventually([&] { return messagesOf(bbs.read("mail.in").value_or("")).size() >= 1; }, kGenerous));
    if (renamed) {
      std::filesystem::rename(bbs.path("mail.in"), bbs.path("imported.in"));
    } else {
      std::filesystem::remove(bbs.path("mail.in"));
    }
    feed.write(matchingLines(2).substr(matchingLines(1).size()));
    ASSERT_TRUE(eventually([&] { return bbs.read("mail.in").has_value(); }, kGenerous));
    feed.close();
    EXPECT_EQ(server.waitForExit(kGenerous), std::optional<int>(0)) << server.err();
    EXPECT_EQ(server.err(), "");

    const std::string mail = bbs.read("mail.in").value_or("");
    EXPECT_EQ(mail.find("Mal configurado"), std::string::npos);
    const Stored stored = storedFrom(mail);
    EXPECT_EQ(stored.lost, 0);
    // The second part, and the last one with the trailer.
    EXPECT_EQ(wholeFor(stored, "QQ4ABC"), 2);
    if (renamed) {
      const Stored imported = storedFrom(bbs.read("imported.in").value_or(""));
      EXPECT_EQ(imported.lost, 0);
      EXPECT_EQ(wholeFor(imported, "QQ4ABC"), 1);
    }
  }
}

// Each message by its first line, byte for byte: a reply part whole, or the
// other program's message, each counted once; anything else is torn. A mark
// that a line end or a blank follows, line ends, and the blanks of a message
// taken out stand between messages; a mark right before a message would cut
// its first line.
struct Tally {
  std::map<std::string, int> whole;
  int torn = 0;
};

Tally tallyOf(const std::string& mail, const std::string& other) {
  auto between = [](char c) { return c == '\r' || c == '\n' || c == ' '; };
  Tally tally;
  for (std::string message : messagesOf(mail)) {
    std::size_t text = 0;
    while (text < message.size() &&
           (between(message[text]) ||
            (message[text] == '\x1a' && (text + 1 == message.size() || between(message[text + 1]))))) {
      ++text;
    }
    message.erase(0, text);
    if (message.empty()) continue;
    const std::string first = message.substr(message[0] == '\x1a' ? 1 : 0, message.find("\r\n"));
    const bool reply = message.rfind("SP QQ4ABC", 0) == 0 &&
                       message.find(replyTitlePrefix("ARG")) == first.size() + 2 &&
                       message.find("SP ", 3) == std::string::npos && message.ends_with("\r\n/EX\r\n");
    // The other program's own mark before its next message is its own doing.
    if (reply || message == other || message == "\x1a" + other || message == kOld) {
      ++tally.whole[first.substr(0, 9)];
    } else {
      ++tally.torn;
    }
  }
  return tally;
}

// Another program that ends each of its messages with an end mark, and no
// line end, appends while a long run writes: every byte of it stays, and
// each message of the run is whole, never behind a mark.
TEST(OwnBytes, AnotherProgramsMarkEndedMessagesStayWhole) {
  constexpr int kParts = 2000;
  const std::string other = kOther + "\x1a";
  DiskBbs bbs;
  bbs.write("ZARPel.cfg", "QQ2BBS\r\nsystem\r\n1\r\n");
  bbs.write("system/hroute.sys", matchingLines(kParts));
  bbs.write("a.in", requestFrom("QQ4ABC"));
  bbs.write("mail.in", kOld + "\x1a");
  Server server(Launch{{bbs.path("a.in")}, bbs.root()});
  const int appended = appendWhileRunning(bbs.path("mail.in"), other, server);
  EXPECT_EQ(server.waitForExit(kGenerous), std::optional<int>(0)) << server.err();

  // A reply part that found itself behind the other's mark was taken out
  // and written anew: its blanks stay, which the BBS passes over.
  const std::string mail = bbs.read("mail.in").value_or("");
  Tally tally = tallyOf(mail, kOther);
  EXPECT_EQ(tally.torn, 0);
  EXPECT_EQ(tally.whole["SP QQ9OLD"], 1);
  EXPECT_EQ(tally.whole["SP QQ4ABC"], kParts + 1);
  EXPECT_EQ(tally.whole["SP QQ9OTH"], appended);
  EXPECT_EQ(mail.find("\x1aSP QQ4ABC"), std::string::npos);
  EXPECT_EQ(mail.find('\0'), std::string::npos);
}

// The run's room unforeseen, a message is cut short by a full disk: it is
// taken out, so that the message another program appends next is not
// stored as one with it.
TEST(OwnBytes, ATakeOutThenAnotherProgramsMessageKeepsThemApart) {
  for (const bool mark : {false, true}) {
    SCOPED_TRACE(mark ? "mail.in ended by a mark" : "mail.in without a mark");
    SmallDisk disk(64 * 1024);
    if (disk.empty()) GTEST_SKIP() << "no small disk of the test's own here (root, mount namespaces)";
    DiskBbs bbs(disk.root());
    bbs.write("ZARPel.cfg", "QQ2BBS\r\nsystem\r\n1\r\n");
    bbs.write("system/hroute.sys", matchingLines(100));
    bbs.write("a.in", requestFrom("QQ4ABC"));
    bbs.write("mail.in", kOld + (mark ? "\x1a" : ""));
    disk.fillUntil(4096);
    const std::optional<Launch> unforeseen = withoutRoomFirst(Launch{{bbs.path("a.in")}, bbs.root()});
    if (!unforeseen) GTEST_SKIP() << "strace cannot trace here";
    Server server(*unforeseen);
    EXPECT_EQ(server.waitForExit(kGenerous), std::optional<int>(1));
    EXPECT_EQ(server.err(), "zarpel: error 61: Disk full: " + bbs.path("mail.in") + "\n");
    const std::string mail = bbs.read("mail.in").value_or("");
    EXPECT_EQ(mail.substr(mail.size() - 5), "/EX\r\n");
    // A mark stays as it was, a line end of the run's own behind it.
    EXPECT_EQ(mail.substr(kOld.size(), 3), mark ? "\x1a\r\n" : "SP ");

    // Room for the other program's message once the filler goes.
    std::filesystem::remove(disk.path("filler"));
    const int fd = ::open(bbs.path("mail.in").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, kOther.data(), kOther.size()), static_cast<ssize_t>(kOther.size()));
    ::close(fd);
    const Stored stored = storedFrom(bbs.read("mail.in").value_or(""));
    EXPECT_EQ(stored.lost, 0);
    EXPECT_EQ(wholeFor(stored, "QQ9OLD"), 1);
    EXPECT_GT(wholeFor(stored, "QQ4ABC"), 10);
    EXPECT_EQ(wholeFor(stored, "QQ9OTH"), 1);
  }
}

// While another program appends (the run's room unforeseen), a take-out
// that finds the file grown past
// the cut message writes blanks over it, which the BBS passes over: the other
// program's messages stay whole and apart. (One that appends between the
// take-out's look at the length and its cut loses that message: no host
// call closes that window.)
TEST(OwnBytes, ATakeOutBesideAnotherAppenderNeverGluesTwoMessages) {
  constexpr long long kLimit = 6000;
  constexpr int kRounds = 20;
  int cutWithIt = 0;
  int blanked = 0;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    DiskBbs bbs;
    bbs.write("ZARPel.cfg", "QQ2BBS\r\nsystem\r\n1\r\n");
    bbs.write("system/hroute.sys", matchingLines(200));
    bbs.write("a.in", requestFrom("QQ4ABC"));
    bbs.write("mail.in", "");
    std::atomic<bool> stop{false};
    std::atomic<int> appended{0};
    std::thread other([&] {
      const int fd = ::open(bbs.path("mail.in").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
      while (fd >= 0 && !stop) {
        if (::write(fd, kOther.data(), kOther.size()) == static_cast<ssize_t>(kOther.size())) ++appended;
        std::this_thread::sleep_for(std::chrono::microseconds(300));
      }
      if (fd >= 0) ::close(fd);
    });
    // The server's file-size limit, which the other program has not: its
    // appends in the held gap between the server's look at the limit and
    // its write take the room the server counted on.
    Launch launch{{bbs.path("a.in")}, bbs.root()};
    launch.fileSizeLimit = kLimit;
    const std::optional<Launch> unforeseen =
        traced(launch, {"fallocate:error=EOPNOTSUPP:delay_enter=2ms", "lseek:delay_enter=1ms"});
    if (!unforeseen) {
      stop = true;
      other.join();
      GTEST_SKIP() << "strace cannot trace here";
    }
    Server server(*unforeseen);
    EXPECT_EQ(server.waitForExit(kGenerous), std::optional<int>(1));
    stop = true;
    other.join();

    const std::string mail = bbs.read("mail.in").value_or("");
    // The message the limit cut short, blanked where it stands.
    if (mail.find("\n        ") != std::string::npos) ++blanked;
    const Stored stored = storedFrom(mail);
    EXPECT_EQ(stored.lost, 0);
    EXPECT_LE(wholeFor(stored, "QQ9OTH"), appended.load());
    EXPECT_GE(wholeFor(stored, "QQ9OTH"), appended.load() - 1);
    cutWithIt += appended.load() - wholeFor(stored, "QQ9OTH");
  }
  EXPECT_LE(cutWithIt, kRounds / 2);
  // Where the other program's appends had passed the limit before the
  // look, nothing was written at all: the blanks are the rest.
  EXPECT_GT(blanked, 0);
}

// Standard output a full pipe that nobody reads: a stop still ends the run
// within a second, whether it comes while a console write waits (the bell
// before the notice) or while the run waits on its input, where '*Break*'
// then finds no room.
TEST(OwnBytes, AFullStandardOutputPipeDoesNotHoldAStop) {
  for (const bool bell : {true, false}) {
    SCOPED_TRACE(bell ? "waiting to ring the bell" : "waiting on a FIFO route table");
    DiskBbs bbs;
    bbs.write("ZARPel.cfg", "QQ2BBS\r\nsystem\r\n20\r\n");
    bbs.write("a.in", requestFrom("QQ4ABC"));
    bbs.makeDirectory("system");
    if (!bell) makeFifo(bbs.path("system/hroute.sys"));
    Launch launch{{bbs.path("a.in")}, bbs.root()};
    launch.out = End::FullPipe;
    Server server(launch);
    EXPECT_TRUE(server.stillRunningAfter(milliseconds(300)));
    const auto sent = std::chrono::steady_clock::now();
    server.signal(SIGTERM);
    EXPECT_EQ(server.waitForExit(kGenerous), std::optional<int>(1));
    EXPECT_LT(std::chrono::steady_clock::now() - sent, std::chrono::seconds(1));
    EXPECT_EQ(server.err().substr(server.err().rfind("zarpel: ")), "zarpel: break\n");
    const Stored stored = storedFrom(bbs.read("mail.in").value_or(""));
    EXPECT_EQ(stored.lost, 0);
  }
}

}  // namespace
}  // namespace zarpel::testing::live
