// zarpel.exe on a route table long enough to be read on two threads: the
// worker reads with the host's positioned reads beside the scan's own.

#include <gtest/gtest.h>

#include <string>

#include "platform/worker.h"
#include "support/bbs_run.h"
#include "support/example_replies.h"
#include "support/route_tables.h"
#include "support/windows/windows_e2e_run.h"

namespace zarpel::testing {
namespace {

const std::string kKey = "ZZQRARE";
const std::string kRequest = "SP ZARPEL < QQ4ABC\n" + kKey + " @ QQ1BBS\nhola\n\n/EX\n";

TEST(WindowsReadAhead, AnswersALargeTableAsOneThreadWould) {
  const std::string table = largeTable(kReadAheadFrom + 1024 * 1024 + 5, kKey, 10000);
  DiskBbs bbs;
  bbs.write("ZARPel.cfg", "QQ2BBS\r\n" + bbs.path("system") + "\r\n20\r\n");
  bbs.write("w_serv01.in", kRequest);
  bbs.write("system\\hroute.sys", table);
  const ExeResult result = runExe(" " + bbs.path("w_serv01.in"), bbs.root());
  EXPECT_EQ(result.status, 0u);
  EXPECT_EQ(result.err, "");

  FakePlatform fake;
  BbsSetup setup;
  setup.config = "QQ2BBS\r\nC:\\BBS\\SYSTEM\r\n20\r\n";
  setup.request = kRequest;
  setup.table = table;
  install(fake, setup);
  ASSERT_EQ(runOnFake(fake), 0);
  EXPECT_EQ(withoutDates(bbs.read("mail.in").value_or("<missing>")), withoutDates(mailIn(fake)));
}

}  // namespace
}  // namespace zarpel::testing
