// The benchmarks' floor (bench/same_work.c) is measured as the work of a
// typical request: it must write the server's reply, byte for byte, so that
// a change of the reply that leaves it behind fails here.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/example_replies.h"
#include "support/posix/server_process.h"

namespace zarpel::testing {
namespace {

TEST(SameWork, WritesTheServersReplyToTheExampleRequest) {
  DiskBbs bbs;
  bbs.copyExamples();
  bbs.write("serv01.in", exampleRequest("ARG @ QQ1BBS"));
  ServerRun run{{bbs.path("serv01.in")}, bbs.root(), std::nullopt};
  run.program = ZARPEL_SAME_WORK_BINARY;
  EXPECT_EQ(runBinary(run).status, 0);
  const std::optional<std::string> mailIn = bbs.read("mail.in");
  ASSERT_TRUE(mailIn);
  EXPECT_EQ(withoutDates(*mailIn), kExampleTypicalReply);
}

}  // namespace
}  // namespace zarpel::testing
