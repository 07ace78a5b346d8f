#include "textfile/message_journal.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "failure/break_poll.h"
#include "failure/run_error.h"
#include "support/fake_platform.h"
#include "support/run_error_matchers.h"
#include "support/text_file_stack.h"
#include "textfile/line_writer.h"
#include "textfile/open_files.h"
#include "textfile/text_store.h"

namespace zarpel {
namespace {

using zarpel::testing::codeRaisedBy;
using zarpel::testing::FakePlatform;
using zarpel::testing::FileOp;

constexpr char kMail[] = "C:\\BBS\\MAIL.IN";

struct Rig {
  Rig() { fake.memory.setCurrentDirectory("\\BBS"); }

  // A message that the medium takes only `takes` bytes of: 61, and the
  // journal holds what went in.
  void cutShort(const std::string& text, std::size_t takes) {
    // Appended, or written over an end mark.
    fake.files.shortAppend(fake.files.count(FileOp::Append) + 1, takes);
    fake.files.shortWrite(fake.files.count(FileOp::Write) + 1, takes);
    writer.openAppend("mail.in", 2);
    writer.writeText(2, text);
    EXPECT_EQ(codeRaisedBy([&] { writer.close(2); }), Code::DiskFull);
  }
  std::string mail() const { return fake.memory.contents(kMail).value_or("<no file>"); }

  FakePlatform fake;
  testing::TextFileStack stack{fake};
  LineWriter& writer = stack.writer;
  MessageJournal& journal = stack.journal;
};

TEST(MessageJournal, TakingOutRestoresTheFormerBytesAndLength) {
  const std::string far = "X\x1A" + std::string(128, 'a');
  struct Case {
    const char* name;
    std::optional<std::string> former;
    std::string after;  // the file once the message is out
  };
  const std::vector<Case> cases = {
      {"new file", std::nullopt, ""},
      {"empty file", "", ""},
      {"plain text", "OLD\r\n", "OLD\r\n"},
      {"an end mark overwritten", "OLD\r\n\x1A", "OLD\r\n\x1A"},
      {"three end marks", "OLD\x1A\x1A\x1A", "OLD\x1A\x1A\x1A"},
      {"bytes behind the end mark",
       "OLD\x1A"
       "garbage",
       "OLD\x1A"
       "garbage"},
      {"an end mark far back", far, far},
  };
  for (const Case& c : cases) {
    for (std::size_t takes : {std::size_t{1}, std::size_t{5}, std::size_t{1999}}) {
      SCOPED_TRACE(c.name);
      SCOPED_TRACE(takes);
      Rig rig;
      if (c.former) rig.fake.memory.addFile(kMail, *c.former);
      rig.cutShort(std::string(2000, 'm'), takes);
      ASSERT_NE(rig.mail(), c.after);
      EXPECT_TRUE(rig.journal.pending());
      EXPECT_EQ(codeRaisedBy([&] { rig.journal.takeOut(); }), std::nullopt);
      EXPECT_EQ(rig.mail(), c.after);
      EXPECT_FALSE(rig.journal.pending());
      EXPECT_EQ(rig.fake.memory.openHandles(), 0);
    }
  }
}

TEST(MessageJournal, NothingWrittenLeavesNothingToTakeOut) {
  Rig rig;
  rig.fake.memory.addFile(kMail, "OLD\x1A");
  rig.cutShort("message", 0);
  EXPECT_FALSE(rig.journal.pending());
  EXPECT_EQ(rig.mail(), "OLD\x1A");
  EXPECT_EQ(rig.fake.memory.openHandles(), 0);
}

// Another program's bytes are never touched: what follows the cut message,
// or a file put in place of the one it went to, stays as it is.
TEST(MessageJournal, TakesOutOnlyItsOwnBytesOfItsOwnFile) {
  {
    Rig rig;
    rig.fake.memory.addFile(kMail, "OLD\r\n");
    rig.cutShort("message", 3);
    rig.fake.memory.addFile(kMail, rig.mail() + "OTHER\r\n");  // appended since, in place
    rig.journal.takeOut();
    EXPECT_EQ(rig.mail(), "OLD\r\nmesOTHER\r\n");
  }
  {
    Rig rig;
    rig.fake.memory.addFile(kMail, "OLD\r\n");
    rig.cutShort("message", 3);
    rig.fake.memory.replaceFile(kMail, "NEW\r\n");
    rig.journal.takeOut();
    EXPECT_EQ(rig.mail(), "NEW\r\n");
    EXPECT_FALSE(rig.journal.pending());
    EXPECT_EQ(rig.fake.memory.openHandles(), 0);
  }
}

TEST(MessageJournal, AFormerTailThatCannotBeWrittenBackIsReported) {
  // Overwriting can need room too, on a host that copies a block on write.
  Rig rig;
  rig.fake.memory.addFile(kMail,
                          "OLD\x1A"
                          "abc");
  rig.cutShort("message", 5);
  rig.fake.files.shortWrite(rig.fake.files.count(FileOp::Write) + 1, 2);
  EXPECT_EQ(codeRaisedBy([&] { rig.journal.takeOut(); }), Code::DiskFull);
  EXPECT_TRUE(rig.journal.pending());
  rig.journal.takeOut();
  EXPECT_EQ(rig.mail(),
            "OLD\x1A"
            "abc");
  EXPECT_EQ(rig.fake.memory.openHandles(), 0);
}

// The end of a run goes on closing after a failure and tries once more.
TEST(MessageJournal, ARefusalWhileTakingOutRaisesAndKeepsTheMessagePending) {
  struct Case {
    const char* name;
    FileOp op;
    DosFault fault;
    Code expected;
    bool retried;  // a refused close comes once the bytes are out
  };
  for (const Case& c :
       {Case{"length refused", FileOp::Length, DosFault::Refused, Code::PathFileAccessError, true},
        Case{"seek in conflict", FileOp::Seek, DosFault::SharingViolation, Code::PermissionDenied, true},
        Case{"write refused", FileOp::Write, DosFault::Refused, Code::PathFileAccessError, true},
        Case{"truncate refused", FileOp::Truncate, DosFault::Refused, Code::PathFileAccessError, true},
        Case{"medium fails", FileOp::Seek, DosFault::DriveNotReady, Code::DiskNotReady, true},
        Case{"close refused", FileOp::Close, DosFault::Refused, Code::PathFileAccessError, false}}) {
    SCOPED_TRACE(c.name);
    Rig rig;
    rig.fake.memory.addFile(kMail, "OLD\x1A");
    rig.cutShort("message", 3);
    rig.fake.files.failCall(c.op, rig.fake.files.count(c.op) + 1, c.fault);
    EXPECT_EQ(codeRaisedBy([&] { rig.journal.takeOut(); }), c.expected);
    EXPECT_EQ(rig.journal.pending(), c.retried);
    EXPECT_EQ(codeRaisedBy([&] { rig.journal.takeOut(); }), std::nullopt);
    EXPECT_FALSE(rig.journal.pending());
    EXPECT_EQ(rig.mail(), "OLD\x1A");
    EXPECT_EQ(rig.fake.memory.openHandles(), 0);
  }
}

TEST(MessageJournal, AbandonClosesTheHandleAndLeavesTheBytes) {
  Rig rig;
  rig.cutShort("message", 3);
  rig.journal.abandon();
  EXPECT_FALSE(rig.journal.pending());
  EXPECT_EQ(rig.mail(), "mes");
  EXPECT_EQ(rig.fake.memory.openHandles(), 0);
}

}  // namespace
}  // namespace zarpel
