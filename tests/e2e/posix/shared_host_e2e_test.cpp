// The real binary on a host that others share: programs appending to
// "mail.in" at the same time, two runs at once, the file replaced under a
// run, and inputs that would keep a run waiting. (A file-size limit:
// at_the_end_e2e_test.cpp.)
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/bbs_run.h"
#include "support/posix/server_process.h"

namespace zarpel::testing::live {
namespace {

constexpr milliseconds kGenerous{20000};

struct Tally {
  std::map<std::string, int> whole;  // messages by their first line
  int torn = 0;                      // anything else: a message another one cut into
};

// Each message must be one that a writer wrote, whole: a reply part (its
// address line and its own end), or one of `others`. Empty lines before a
// message are passed over, as the BBS does: a run that looked at the file
// while another's write was half in sees no line end there and writes one.
Tally tallyOf(const std::string& mail, const std::string& other) {
  Tally tally;
  for (std::string message : messagesOf(mail)) {
    while (message.rfind("\r\n", 0) == 0) message.erase(0, 2);
    const std::string first = message.substr(0, message.find("\r\n"));
    const bool reply = first.rfind("SP QQ", 0) == 0 && message.find(replyTitlePrefix("ARG")) == first.size() + 2 &&
                       message.find("SP ", 3) == std::string::npos;
    if ((reply && message.ends_with("\r\n/EX\r\n")) || message == other) {
      ++tally.whole[first];
    } else {
      ++tally.torn;
    }
  }
  return tally;
}

// Two runs in one directory: neither loses a message, none is torn.
TEST(SharedHost, TwoRunsAtOnceKeepEveryMessage) {
  constexpr int kParts = 1500;
  DiskBbs bbs;
  bbs.write("ZARPel.cfg", "QQ2BBS\r\nsystem\r\n1\r\n");
  bbs.write("system/hroute.sys", matchingLines(kParts));
  bbs.write("a.in", requestFrom("QQ4ABC"));
  bbs.write("b.in", requestFrom("QQ5DEF"));
  Server first(Launch{{bbs.path("a.in")}, bbs.root()});
  Server second(Launch{{bbs.path("b.in")}, bbs.root()});
  EXPECT_EQ(first.waitForExit(kGenerous), std::optional<int>(0)) << first.err();
  EXPECT_EQ(second.waitForExit(kGenerous), std::optional<int>(0)) << second.err();

  const Tally tally = tallyOf(bbs.read("mail.in").value_or(""), "");
  EXPECT_EQ(tally.torn, 0);
  // Every part, and the last one with the trailer.
  EXPECT_EQ(tally.whole.at("SP QQ4ABC @ QQ1BBS"), kParts + 1);
  EXPECT_EQ(tally.whole.at("SP QQ5DEF @ QQ1BBS"), kParts + 1);
}

// Another program appending with O_APPEND while a long run writes: every
// message of both is whole and there.
TEST(SharedHost, AnotherAppenderLosesNothing) {
  constexpr int kParts = 3000;
  const std::string other = "SP QQ9OTH @ QQ1BBS\r\notro programa\r\n/EX\r\n";
  DiskBbs bbs;
  bbs.write("ZARPel.cfg", "QQ2BBS\r\nsystem\r\n1\r\n");
  bbs.write("system/hroute.sys", matchingLines(kParts));
  bbs.write("a.in", requestFrom("QQ4ABC"));
  bbs.write("mail.in", "");
  Server server(Launch{{bbs.path("a.in")}, bbs.root()});
  const int appended = appendWhileRunning(bbs.path("mail.in"), other, server);
  EXPECT_EQ(server.waitForExit(kGenerous), std::optional<int>(0)) << server.err();

  const Tally tally = tallyOf(bbs.read("mail.in").value_or(""), other);
  EXPECT_EQ(tally.torn, 0);
  EXPECT_EQ(tally.whole.at("SP QQ4ABC @ QQ1BBS"), kParts + 1);
  EXPECT_EQ(tally.whole.at("SP QQ9OTH @ QQ1BBS"), appended);
}

// "mail.in" replaced by another program's new file in the middle of a run
// that is then stopped: the new file keeps every byte it had, and only
// whole messages follow them; the old one keeps only whole messages too.
TEST(SharedHost, AFileReplacedDuringTheRunKeepsItsBytes) {
  const std::string fresh = "SP QQ9NEW @ QQ1BBS\r\nun archivo nuevo\r\n/EX\r\n";
  DiskBbs bbs;
  bbs.write("ZARPel.cfg", "QQ2BBS\r\nsystem\r\n1\r\n");
  bbs.write("a.in", requestFrom("QQ4ABC"));
  makeFifo(bbs.path("system/hroute.sys"));
  FifoFeed feed(bbs.path("system/hroute.sys"));
  feed.write(matchingLines(3));
  Server server(Launch{{bbs.path("a.in")}, bbs.root()});
  ASSERT_TRUE(eventually([&] { return messagesOf(bbs.read("mail.in").value_or("")).size() >= 3; }, kGenerous));

  std::filesystem::rename(bbs.path("mail.in"), bbs.path("imported.in"));
  bbs.write("mail.in", fresh);
  feed.write(matchingLines(2));
  ASSERT_TRUE(eventually([&] { return messagesOf(bbs.read("mail.in").value_or("")).size() >= 3; }, kGenerous));
  server.signal(SIGTERM);
  EXPECT_EQ(server.waitForExit(kGenerous), std::optional<int>(1));
  EXPECT_EQ(server.err(), "zarpel: break\n");

  const std::string after = bbs.read("mail.in").value_or("");
  ASSERT_EQ(after.substr(0, fresh.size()), fresh);
  const Tally tally = tallyOf(after, fresh);
  EXPECT_EQ(tally.torn, 0);
  EXPECT_EQ(tally.whole.at("SP QQ4ABC @ QQ1BBS"), 2);
  EXPECT_EQ(tallyOf(bbs.read("imported.in").value_or(""), "").torn, 0);
}

// An input that keeps the run waiting, a FIFO nobody writes or a device of
// endless NULs, does not keep the BBS waiting once it stops the server.
TEST(SharedHost, AStopEndsARunWaitingOnItsInput) {
  struct Row {
    const char* what;
    const char* file;  // made a FIFO without a writer, or a link to /dev/zero
    bool zeros;
  };
  for (const Row& row :
       {Row{"route table a FIFO", "system/hroute.sys", false}, Row{"configuration a FIFO", "ZARPel.cfg", false},
        Row{"request a FIFO", "a.in", false}, Row{"route table endless NULs", "system/hroute.sys", true}}) {
    SCOPED_TRACE(row.what);
    DiskBbs bbs;
    bbs.makeDirectory("system");
    if (std::string(row.file) != "ZARPel.cfg") bbs.write("ZARPel.cfg", "QQ2BBS\r\nsystem\r\n20\r\n");
    if (std::string(row.file) != "a.in") bbs.write("a.in", requestFrom("QQ4ABC"));
    if (row.zeros) {
      std::filesystem::create_symlink("/dev/zero", bbs.path(row.file));
    } else {
      makeFifo(bbs.path(row.file));
    }
    Server server(Launch{{bbs.path("a.in")}, bbs.root()});
    EXPECT_TRUE(server.stillRunningAfter(milliseconds(200)));
    const auto sent = std::chrono::steady_clock::now();
    server.signal(SIGTERM);
    EXPECT_EQ(server.waitForExit(kGenerous), std::optional<int>(1));
    EXPECT_LT(std::chrono::steady_clock::now() - sent, std::chrono::seconds(1));
    EXPECT_EQ(server.out(), "*Break*");
    EXPECT_EQ(server.err(), "zarpel: break\n");
    EXPECT_FALSE(bbs.read("mail.in").has_value());
  }
}

}  // namespace
}  // namespace zarpel::testing::live
