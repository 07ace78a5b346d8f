// The example server directory answered by this host's binary; the Windows
// build is held to the same bytes (windows_examples_e2e_test.cpp).

#include <gtest/gtest.h>

#include <string>

#include "support/example_replies.h"
#include "support/posix/server_process.h"

namespace zarpel::testing {
namespace {

TEST(ExampleDirectory, AnswersAsTheWindowsBuildDoes) {
  for (const ExampleCase& row : exampleCases()) {
    SCOPED_TRACE(row.what);
    DiskBbs bbs;
    bbs.copyExamples();
    bbs.remove("request.in");
    if (row.config) bbs.write("ZARPel.cfg", *row.config);
    if (row.removeTable) bbs.remove("system/hroute.sys");
    if (row.folder) bbs.makeDirectory(row.folder);
    bbs.write("serv01.in", exampleRequest(row.subject));

    const ProcessResult result = runBinary(ServerRun{{bbs.path("serv01.in")}, bbs.root(), std::nullopt});
    EXPECT_EQ(result.status, row.status);
    EXPECT_EQ(result.out, row.out);
    const std::optional<std::string> mailIn = bbs.read("mail.in");
    EXPECT_EQ(mailIn ? std::optional(withoutDates(*mailIn)) : std::nullopt, row.mailIn);
    if (row.err.empty()) {
      EXPECT_EQ(result.err, "");
    } else {
      EXPECT_EQ(result.err.rfind(row.err, 0), 0u) << result.err;
      EXPECT_EQ(result.err.back(), '\n');
      EXPECT_EQ(result.err.find('\r'), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace zarpel::testing
