#include "textfile/message_journal.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "failure/break_poll.h"
#include "failure/run_error.h"
#include "support/fake_platform.h"
#include "support/mail_rig.h"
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

using zarpel::testing::kMailIn;

struct Rig : testing::MailRig {
  // A message that the medium takes only `takes` bytes of: 61, and the
  // journal holds what went in. A '\n' in `text` is a line end.
  void cutShort(const std::string& text, std::size_t takes) {
    fake.files.shortAppend(fake.files.count(FileOp::Append) + 1, takes);
    writer.openAppend("mail.in", 2);
    for (std::size_t at = 0;;) {
      const std::size_t end = text.find('\n', at);
      writer.writeText(2, text.substr(at, end - at));
      if (end == std::string::npos) break;
      writer.endLine(2);
      at = end + 1;
    }
    EXPECT_EQ(codeRaisedBy([&] { writer.close(2); }), Code::DiskFull);
  }
};

// The cut takes the message off and makes the line feed an end mark again.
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
      {"an end mark", "OLD\r\n\x1A", "OLD\r\n\x1A"},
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
      if (c.former) rig.fake.memory.addFile(kMailIn, *c.former);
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

// Nothing written: only an end mark made a line feed waits to be put back.
TEST(MessageJournal, NothingWrittenLeavesOnlyTheMarkToPutBack) {
  for (const std::string former : {"OLD\r\n", "OLD\x1A"}) {
    SCOPED_TRACE(former);
    Rig rig;
    rig.fake.memory.addFile(kMailIn, former);
    rig.cutShort("message", 0);
    EXPECT_EQ(rig.journal.pending(), former.back() == '\x1A');
    rig.journal.takeOut();
    EXPECT_EQ(rig.mail(), former);
    EXPECT_EQ(rig.fake.memory.openHandles(), 0);
  }
}

// Another program's bytes are never touched: when the file has grown past
// the cut message, its own bytes become blanks where they stand (line ends
// kept, the last byte a line feed) and the mark stays a line feed; a file
// put in place of the one it went to, or cut shorter, stays as it is.
TEST(MessageJournal, TakesOutOnlyItsOwnBytesOfItsOwnFile) {
  const std::string other = "SP QQ9OTH\r\n/EX\r\n";
  struct Case {
    const char* name;
    std::string former;
    std::string text;
    std::size_t takes;
    std::function<void(FakePlatform&)> since;
    std::string after;
  };
  auto appended = [&](FakePlatform& f) { f.memory.addFile(kMailIn, *f.memory.contents(kMailIn) + other); };
  const std::vector<Case> cases = {
      {"grown: blanks", "OLD\r\n", "message", 3, appended, "OLD\r\n  \n" + other},
      {"grown: line ends kept", "OLD\r\n", "ab\ncd\nef", 9, appended, "OLD\r\n  \r\n  \r\n\n" + other},
      {"grown: ending in its line end", "OLD\r\n", "ab\ncd\nef", 8, appended, "OLD\r\n  \r\n  \r\n" + other},
      {"grown past a mark made a line feed", "OLD\x1A", "message", 5, appended, "OLD\n    \n" + other},
      {"grown past its CR LF after the mark", "OLD\x1Ax", "message", 1, appended, "OLD\nx\n" + other},
      {"replaced", "OLD\r\n", "message", 3, [](FakePlatform& f) { f.memory.replaceFile(kMailIn, "NEW\r\n"); },
       "NEW\r\n"},
      {"cut shorter by another", "OLD\r\n", "message", 3, [](FakePlatform& f) { f.memory.addFile(kMailIn, "OL"); },
       "OL"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    rig.fake.memory.addFile(kMailIn, c.former);
    rig.cutShort(c.text, c.takes);
    c.since(rig.fake);
    EXPECT_EQ(codeRaisedBy([&] { rig.journal.takeOut(); }), std::nullopt);
    EXPECT_EQ(rig.mail(), c.after);
    EXPECT_FALSE(rig.journal.pending());
    EXPECT_EQ(rig.fake.memory.openHandles(), 0);
  }
}

TEST(MessageJournal, BlanksThatCannotAllBeWrittenAreReported) {
  // Overwriting can need room too, on a host that copies a block on write.
  Rig rig;
  rig.fake.memory.addFile(kMailIn, "OLD\r\n");
  rig.cutShort("message", 5);
  rig.fake.memory.addFile(kMailIn, rig.mail() + "OTHER\r\n");
  rig.fake.files.shortWrite(rig.fake.files.count(FileOp::Write) + 1, 2);
  EXPECT_EQ(codeRaisedBy([&] { rig.journal.takeOut(); }), Code::DiskFull);
  EXPECT_TRUE(rig.journal.pending());
  rig.journal.takeOut();
  EXPECT_EQ(rig.mail(), "OLD\r\n    \nOTHER\r\n");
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
        Case{"mark refused", FileOp::ChangeByte, DosFault::Refused, Code::PathFileAccessError, true},
        Case{"truncate refused", FileOp::Truncate, DosFault::Refused, Code::PathFileAccessError, true},
        Case{"medium fails", FileOp::Seek, DosFault::DriveNotReady, Code::DiskNotReady, true},
        Case{"close refused", FileOp::Close, DosFault::Refused, Code::PathFileAccessError, false}}) {
    SCOPED_TRACE(c.name);
    Rig rig;
    rig.fake.memory.addFile(kMailIn, "OLD\x1A");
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
