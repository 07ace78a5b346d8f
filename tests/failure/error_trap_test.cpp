#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "reply/reply_writer.h"
#include "run/error_trap.h"
#include "support/bbs_run.h"
#include "textfile/text_files.h"

namespace zarpel::testing {
namespace {

TEST(Notice, HasItsExactBytes) {
  const std::string bytes = notice("QQ1BBS");
  ASSERT_EQ(bytes.size(), 241u);
  EXPECT_EQ(bytes.substr(0, 11), "sp QQ1BBS\r\n");
  EXPECT_EQ(bytes.find("Mal configurado"), 11u);
  EXPECT_EQ(bytes.substr(36, 2), "\r\n");
  EXPECT_EQ(bytes.find("Falta"), 38u);
  EXPECT_EQ(bytes.find("este"), 68u);
  EXPECT_EQ(bytes.find("ZARPEL.CFG"), 132u);
  EXPECT_EQ(bytes.substr(177, 8), "      \r\n");
  EXPECT_EQ(bytes.substr(185, 28), std::string(27, ' ') + "7");
  EXPECT_EQ(bytes.substr(236), "/EX\r\n");
}

// Each missing input file gets the same notice, addressed to the call read
// so far; SYSOP when the configuration itself is missing or its call is none
// the BBS takes.
TEST(ErrorTrap, MissingInputFileGetsTheNotice) {
  struct Row {
    const char* missing;
    std::string config;
    std::string expected;
    std::string file;  // named on standard error, while the notice speaks of HROUTE.SYS
  };
  const Row rows[] = {
      {"configuration", "", notice(""), "C:\\BBS\\ZARPEL.CFG"},
      {"request", "QQ1BBS\r\nC:\\BBS\\SYSTEM\r\n20\r\n", notice("QQ1BBS"), "C:\\BBS\\REQ.IN"},
      {"route table", "QQ1BBS\r\nC:\\BBS\\SYSTEM\r\n20\r\n", notice("QQ1BBS"), "C:\\BBS\\SYSTEM\\HROUTE.SYS"},
      // The BBS reads the addressee as a callsign: no '.', at most 6 bytes.
      {"route table", "QQ1BBS.#BA.ARG.SOAM\r\nC:\\BBS\\SYSTEM\r\n20\r\n", notice("QQ1BBS"),
       "C:\\BBS\\SYSTEM\\HROUTE.SYS"},
      {"route table", "QQ1BBSX\r\nC:\\BBS\\SYSTEM\r\n20\r\n", notice("SYSOP"), "C:\\BBS\\SYSTEM\\HROUTE.SYS"},
      {"route table", "QQ1 BBS\r\nC:\\BBS\\SYSTEM\r\n20\r\n", notice("SYSOP"), "C:\\BBS\\SYSTEM\\HROUTE.SYS"},
      {"route table", ".#BA.ARG\r\nC:\\BBS\\SYSTEM\r\n20\r\n", notice("SYSOP"), "C:\\BBS\\SYSTEM\\HROUTE.SYS"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.missing);
    FakePlatform fake;
    BbsSetup setup;
    setup.config = row.config;
    if (row.config.empty()) setup.config.reset();
    if (std::string(row.missing) == "request") setup.request.reset();
    if (std::string(row.missing) == "route table") setup.table.reset();
    install(fake, setup);

    EXPECT_EQ(runOnFake(fake), 1);
    EXPECT_EQ(mailIn(fake), row.expected);
    EXPECT_EQ(fake.console.out, "\x07");
    EXPECT_EQ(fake.console.err, "zarpel: error 53: File not found: " + row.file + "\n");
    EXPECT_EQ(fake.memory.openHandles(), 0);
  }
  EXPECT_EQ(notice("").substr(0, 10), "sp SYSOP\r\n");
}

TEST(ErrorTrap, ThreeRunsAppendThreeNotices) {
  FakePlatform fake;
  BbsSetup setup;
  setup.config = "QQ1BBS\r\nC:\\BBS\\SYSTEM\r\n20\r\n";
  setup.table.reset();
  install(fake, setup);
  for (int run = 0; run < 3; ++run) EXPECT_EQ(runOnFake(fake), 1);
  EXPECT_EQ(mailIn(fake), notice("QQ1BBS") + notice("QQ1BBS") + notice("QQ1BBS"));
}

// The notice answers the steps that asked for it, and only them: a step that
// meets a missing file of its own, or raises 53 itself, ends the run
// silently, as any other failure does.
TEST(ErrorTrap, WritesTheNoticeOnlyForAStepThatAsksForIt) {
  struct Row {
    const char* what;
    std::function<void(TextFiles&)> step;
    std::string out;
    std::string mailIn;
    std::string err;
  };
  const Row rows[] = {
      {"a missing input file", [](TextFiles& f) { f.reader.openInput("INPUT.TXT", 1, IfMissing::NoticeToSysop); },
       "\x07", "earlier\r\n" + notice(""), "zarpel: error 53: File not found: C:\\BBS\\INPUT.TXT\n"},
      {"a missing file of the step's own", [](TextFiles& f) { f.reader.openInput("OWN.TXT", 3); }, "", "earlier\r\n",
       "zarpel: error 53: File not found: C:\\BBS\\OWN.TXT\n"},
      {"53 raised by the step", [](TextFiles&) { raise(Code::FileNotFound); }, "", "earlier\r\n",
       "zarpel: error 53: File not found\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    FakePlatform fake;
    BbsSetup setup;
    setup.mailIn = "earlier\r\n";
    install(fake, setup);
    TextFiles files(fake.files, fake.breaks);
    ReplyWriter replies(files.writer, fake.clock);
    ErrorTrap trap(TrapServices{fake.console, fake.breaks, files.breaks, files.table, files.journal, replies});
    fake.breaks.start();
    const Text noCall;
    EXPECT_EQ(trap.run(
                  [&] {
                    row.step(files);
                    return 0;
                  },
                  noCall),
              1);
    EXPECT_EQ(fake.console.out, row.out);
    EXPECT_EQ(mailIn(fake), row.mailIn);
    EXPECT_EQ(fake.console.err, row.err);
    EXPECT_EQ(fake.memory.openHandles(), 0);
  }
}

// Codes other than 53 end the run silently: nothing on standard output,
// "mail.in" as it was, one line on standard error.
TEST(ErrorTrap, OtherCodesEndSilently) {
  struct Row {
    const char* what;
    std::string config;
    std::string command;
    std::string err;
  };
  const Row rows[] = {
      {"missing directory", "QQ2BBS\r\nC:\\NOWHERE\r\n20\r\n", kRequestPath,
       "zarpel: error 76: Path not found: C:\\NOWHERE\\HROUTE.SYS\n"},
      {"bad request path, shown as given", "QQ2BBS\r\nC:\\BBS\\SYSTEM\r\n20\r\n", "  c:\\bbs\\re|q.in",
       "zarpel: error 64: Bad file name: c:\\bbs\\re|q.in\n"},
      // A control byte in the name would break the one line the BBS logs.
      {"request path a tab", "QQ2BBS\r\nC:\\BBS\\SYSTEM\r\n20\r\n", "\t", "zarpel: error 64: Bad file name: \\x09\n"},
      {"request path with a line end", "QQ2BBS\r\nC:\\BBS\\SYSTEM\r\n20\r\n", "/a\nzarpel: x\r",
       "zarpel: error 64: Bad file name: /a\\x0azarpel: x\n"},
      {"table name against the rules", "QQ2BBS\r\nC:\\BBS\\SY;STEM\r\n20\r\n", kRequestPath,
       "zarpel: error 64: Bad file name: C:\\BBS\\SY;STEM\\hroute.sys\n"},
      {"two-line configuration", "QQ2BBS\r\nC:\\BBS\\SYSTEM\r\n", kRequestPath,
       "zarpel: error 62: Input past end of file: C:\\BBS\\ZARPEL.CFG\n"},
      {"quota out of range", "QQ2BBS\r\nC:\\BBS\\SYSTEM\r\n40000\r\n", kRequestPath, "zarpel: error 6: Overflow\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    FakePlatform fake;
    BbsSetup setup;
    setup.config = row.config;
    setup.mailIn = "earlier\r\n";
    install(fake, setup);
    EXPECT_EQ(runOnFake(fake, row.command), 1);
    EXPECT_EQ(mailIn(fake), "earlier\r\n");
    EXPECT_EQ(fake.console.out, "");
    EXPECT_EQ(fake.console.err, row.err);
  }
}

// The notice that cannot be written is reported by abortRun with the new
// code, and nothing of it stays in "mail.in".
TEST(ErrorTrap, NoticeThatCannotBeWrittenIsAbortedWhole) {
  FakePlatform fake;
  BbsSetup setup;
  setup.table.reset();
  setup.mailIn = "earlier\r\n\x1a";
  install(fake, setup);
  fake.files.failCall(FileSystemCall::Append, 1, DosFault::Refused);
  EXPECT_EQ(runOnFake(fake), 1);
  EXPECT_EQ(mailIn(fake), "earlier\r\n\x1a") << "the end mark is put back";
  EXPECT_EQ(fake.console.out, "\x07\r\nPath/File access error in ZARPEL\r\n");
  EXPECT_EQ(fake.console.err, "zarpel: error 75: Path/File access error: C:\\BBS\\MAIL.IN\n");
  EXPECT_EQ(fake.memory.openHandles(), 0);
}

}  // namespace
}  // namespace zarpel::testing

namespace zarpel::testing {
namespace {

// A clock the host cannot read ends the run as a failed device with no file
// named, in the part that read it; no date is made up for it.
TEST(ErrorTrap, AClockThatCannotBeReadIsADeviceFailure) {
  for (int failingRead : {1, 2}) {
    SCOPED_TRACE(failingRead);
    FakePlatform fake;
    BbsSetup setup;
    setup.config = "QQ2BBS\r\nC:\\BBS\\SYSTEM\r\n1\r\n";
    setup.mailIn = "earlier\r\n";
    install(fake, setup);
    fake.clock.failFrom(failingRead);
    EXPECT_EQ(runOnFake(fake), 1);
    const std::vector<std::string> messages = messagesOf(mailIn(fake).substr(9));
    EXPECT_EQ(mailIn(fake).substr(0, 9), "earlier\r\n");
    EXPECT_EQ(messages.size(), static_cast<std::size_t>(failingRead - 1));
    EXPECT_EQ(fake.console.out, "");
    EXPECT_EQ(fake.console.err, "zarpel: error 57: Device I/O error\n");
    EXPECT_EQ(fake.memory.openHandles(), 0);
  }
}

// Memory the host refuses ends the run as the text store running out does.
TEST(ErrorTrap, HostOutOfMemoryEndsTheRunThroughTheTrap) {
  FakePlatform fake;
  BbsSetup setup;
  setup.config = "QQ2BBS\r\nC:\\BBS\\SYSTEM\r\n1\r\n";
  setup.mailIn = "earlier\r\n";
  install(fake, setup);
  int calls = 0;
  fake.files.beforeCall = [&calls](const CallRecord& call) {
    if (call.op == FileSystemCall::Append && ++calls == 1) throw std::bad_alloc();
  };
  EXPECT_EQ(runOnFake(fake), 1);
  EXPECT_EQ(mailIn(fake), "earlier\r\n");
  EXPECT_EQ(fake.console.err, "zarpel: error 7: Out of memory\n");
  EXPECT_EQ(fake.memory.openHandles(), 0);
}

}  // namespace
}  // namespace zarpel::testing
