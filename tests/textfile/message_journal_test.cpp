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

  // Opens mail.in as number 2 and begins a message there.
  void begin() {
    writer.openAppend("mail.in", 2);
    journal.begin(writer.appendFile(2));
  }
  // A message written to its end and closed, left pending.
  void message(const std::string& text) {
    begin();
    writer.writeText(2, text);
    writer.close(2);
  }
  std::string mail() const { return fake.memory.contents(kMail).value_or("<no file>"); }

  FakePlatform fake;
  TextStore store;
  OpenFiles table{store};
  BreakPoll breaks{fake.breaks};
  LineWriter writer{table, fake.files, breaks};
  MessageJournal journal{fake.files};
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
      {"bytes behind the end mark", "OLD\x1A" "garbage", "OLD\x1A" "garbage"},
      {"an end mark far back", far, far},
  };
  for (const Case& c : cases) {
    for (std::size_t length : {std::size_t{1}, std::size_t{2000}}) {
      SCOPED_TRACE(c.name);
      SCOPED_TRACE(length);
      Rig rig;
      if (c.former) rig.fake.memory.addFile(kMail, *c.former);
      rig.message(std::string(length, 'm'));
      ASSERT_NE(rig.mail(), c.after);
      EXPECT_TRUE(rig.journal.pending());
      EXPECT_EQ(codeRaisedBy([&] { rig.journal.takeOut(); }), std::nullopt);
      EXPECT_EQ(rig.mail(), c.after);
      EXPECT_FALSE(rig.journal.pending());
      EXPECT_EQ(rig.fake.memory.openHandles(), 0);
    }
  }
}

TEST(MessageJournal, AnEndedMessageStays) {
  Rig rig;
  rig.fake.memory.addFile(kMail, "OLD\x1A");
  rig.message("one");
  rig.journal.end();
  EXPECT_FALSE(rig.journal.pending());
  const int calls = rig.fake.files.calls();
  rig.journal.takeOut();
  EXPECT_EQ(rig.fake.files.calls(), calls);
  EXPECT_EQ(rig.mail(), "OLDone");
}

TEST(MessageJournal, OnlyTheUnfinishedMessageGoesAndOnlyOnce) {
  Rig rig;
  rig.fake.memory.addFile(kMail, "OLD\x1A");
  rig.message("one");
  rig.journal.end();
  rig.message("two");
  rig.journal.takeOut();
  EXPECT_EQ(rig.mail(), "OLDone");
  const int calls = rig.fake.files.calls();
  rig.journal.takeOut();
  EXPECT_EQ(rig.fake.files.calls(), calls);
}

TEST(MessageJournal, AMessageAlreadyBegunGoesOn) {
  // The final part and the trailer are one message.
  for (bool ended : {false, true}) {
    SCOPED_TRACE(ended ? "trailer written" : "trailer cut short");
    Rig rig;
    rig.fake.memory.addFile(kMail, "OLD\x1A");
    rig.message("part");
    rig.begin();
    rig.writer.writeText(2, "trailer");
    rig.writer.close(2);
    if (ended) rig.journal.end();
    rig.journal.takeOut();
    EXPECT_EQ(rig.mail(), ended ? "OLDparttrailer" : "OLD\x1A");
  }
}

TEST(MessageJournal, TakesOutAMessageCutShortByAFailure) {
  struct Case {
    const char* name;
    std::function<void(FakePlatform&)> fault;
    Code expected;
  };
  const std::vector<Case> cases = {
      {"short write", [](FakePlatform& f) { f.files.shortWrite(2, 100); }, Code::DiskFull},
      {"refused write", [](FakePlatform& f) { f.files.failCall(FileOp::Write, 2, DosFault::Refused); },
       Code::PathFileAccessError},
      {"refused close", [](FakePlatform& f) { f.files.failCall(FileOp::Close, 1, DosFault::Refused); },
       Code::PathFileAccessError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    rig.fake.memory.addFile(kMail, "OLD\r\n\x1A");
    c.fault(rig.fake);
    const auto code = codeRaisedBy([&] {
      rig.begin();
      rig.writer.writeText(2, std::string(1200, 'm'));
      rig.writer.close(2);
    });
    EXPECT_EQ(code, c.expected);
    rig.writer.close(2);  // what the end of a run does with a file still open
    ASSERT_TRUE(rig.journal.pending());
    rig.journal.takeOut();
    EXPECT_EQ(rig.mail(), "OLD\r\n\x1A");
  }
}

TEST(MessageJournal, AFormerTailThatCannotBeWrittenBackIsReported) {
  // Overwriting can need room too, on a host that copies a block on write.
  Rig rig;
  rig.fake.memory.addFile(kMail, "OLD\x1A" "abc");
  rig.message("message");
  rig.fake.files.reset();
  rig.fake.files.shortWrite(1, 2);
  EXPECT_EQ(codeRaisedBy([&] { rig.journal.takeOut(); }), Code::DiskFull);
  EXPECT_EQ(rig.mail().size(), 7u) << "the length is given back all the same";
  EXPECT_EQ(rig.fake.memory.openHandles(), 0);
  EXPECT_TRUE(rig.journal.pending());
  rig.journal.takeOut();
  EXPECT_EQ(rig.mail(), "OLD\x1A" "abc");
}

TEST(MessageJournal, AFileGoneMeanwhileIsPassedOver) {
  Rig rig;
  rig.message("m");
  rig.fake.files.failCall(FileOp::Open, 3, DosFault::FileNotFound);
  EXPECT_EQ(codeRaisedBy([&] { rig.journal.takeOut(); }), std::nullopt);
  EXPECT_FALSE(rig.journal.pending());
}

// The end of a run goes on closing after a failure and tries once more.
TEST(MessageJournal, ARefusalWhileTakingOutRaisesAndKeepsTheMessagePending) {
  struct Case {
    const char* name;
    FileOp op;
    DosFault fault;
    Code expected;
  };
  for (const Case& c : {Case{"open refused", FileOp::Open, DosFault::AccessDenied, Code::PathFileAccessError},
                       Case{"open in conflict", FileOp::Open, DosFault::SharingViolation, Code::PermissionDenied},
                       Case{"write refused", FileOp::Write, DosFault::Refused, Code::PathFileAccessError},
                       Case{"truncate refused", FileOp::Truncate, DosFault::Refused, Code::PathFileAccessError},
                       Case{"close refused", FileOp::Close, DosFault::Refused, Code::PathFileAccessError},
                       Case{"medium fails", FileOp::Seek, DosFault::DriveNotReady, Code::DiskNotReady}}) {
    SCOPED_TRACE(c.name);
    Rig rig;
    rig.fake.memory.addFile(kMail, "OLD\x1A");
    rig.message("m");
    rig.fake.files.reset();
    rig.fake.files.failCall(c.op, 1, c.fault);
    EXPECT_EQ(codeRaisedBy([&] { rig.journal.takeOut(); }), c.expected);
    EXPECT_TRUE(rig.journal.pending());
    EXPECT_EQ(rig.fake.memory.openHandles(), 0);
    EXPECT_EQ(codeRaisedBy([&] { rig.journal.takeOut(); }), std::nullopt);
    EXPECT_FALSE(rig.journal.pending());
    EXPECT_EQ(rig.mail(), "OLD\x1A");
  }
}

}  // namespace
}  // namespace zarpel
