#include <gtest/gtest.h>
#include <signal.h>

#include <optional>
#include <string>

#include "platform/worker.h"
#include "support/bbs_run.h"
#include "support/example_replies.h"
#include "support/posix/server_process.h"
#include "support/route_tables.h"

namespace zarpel::testing {
namespace {

// Runs of the real binary on route tables long enough to be read on two
// threads (platform/worker.h).
constexpr std::size_t kLarge = kReadAheadFrom + 1024 * 1024 + 5;
const std::string kKey = "ZZQRARE";
const std::string kRequest = "SP ZARPEL < QQ4ABC\n" + kKey + " @ QQ1BBS\nhola\n\n/EX\n";

std::string config(const DiskBbs& bbs, int quota) {
  return "QQ2BBS\r\n" + bbs.path("system") + "\r\n" + std::to_string(quota) + "\r\n";
}

TEST(ReadAheadBinary, AnswersALargeTableAsOneThreadWould) {
  const std::string table = largeTable(kLarge, kKey, 10000);
  DiskBbs bbs;
  bbs.write("ZARPel.cfg", config(bbs, 20));
  bbs.write("l_serv01.in", kRequest);
  bbs.write("system/hroute.sys", table);
  live::Server server(live::Launch{{bbs.path("l_serv01.in")}, bbs.root()});
  EXPECT_EQ(server.waitForExit(std::chrono::seconds(60)), std::optional<int>(0));
  EXPECT_EQ(server.err(), "");

  // The same request on the test double, read on one thread.
  FakePlatform fake;
  BbsSetup setup;
  setup.config = "QQ2BBS\r\nC:\\BBS\\SYSTEM\r\n20\r\n";
  setup.request = kRequest;
  setup.table = table;
  install(fake, setup);
  ASSERT_EQ(runOnFake(fake), 0);
  EXPECT_EQ(withoutDates(bbs.read("mail.in").value_or("<missing>")), withoutDates(mailIn(fake)));
}

// A stopping signal in the middle of a large table, read on two threads,
// many parts in: the run ends as the break, its messages whole.
TEST(ReadAheadBinary, AStoppingSignalEndsTheRunWhileTheWorkerReads) {
  DiskBbs bbs;
  bbs.write("ZARPel.cfg", config(bbs, 1));
  bbs.write("l_serv01.in", kRequest);
  // About 24,000 matches, each a part of its own.
  bbs.write("system/hroute.sys", largeTable(kLarge, kKey, 25));
  live::Server server(live::Launch{{bbs.path("l_serv01.in")}, bbs.root()});
  ASSERT_TRUE(live::eventually([&] { return messagesOf(bbs.read("mail.in").value_or("")).size() >= 50; },
                               std::chrono::seconds(20)));
  server.signal(SIGTERM);
  ASSERT_EQ(server.waitForExit(std::chrono::seconds(10)), std::optional<int>(1)) << "the run ended before the signal";
  EXPECT_EQ(server.out(), "*Break*");
  EXPECT_EQ(server.err(), "zarpel: break\n");
  const std::string after = bbs.read("mail.in").value_or("");
  EXPECT_TRUE(after.ends_with("\r\n/EX\r\n"));
  EXPECT_EQ(after.find("Fin!"), std::string::npos) << "the trailer went in";
}

}  // namespace
}  // namespace zarpel::testing
