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
using zarpel::testing::FileSystemCall;

using zarpel::testing::kMailIn;

struct Rig : testing::MailRig {
  // A message that the medium takes only `takes` bytes of: 61, and the
  // journal holds what went in. A '\n' in `text` is a line end.
  void cutShort(const std::string& text, std::size_t takes) {
    fake.files.shortAppend(fake.files.count(FileSystemCall::Append) + 1, takes);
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

// The cut takes the message off, its CR LF before it included. On Windows
// a mark the message made a line feed stays one.
TEST(MessageJournal, TakingOutRestoresTheFormerBytesAndLength) {
  const std::string far = "X\x1A" + std::string(128, 'a');
  struct Case {
    const char* name;
    std::optional<std::string> former;
    std::string windows;  // the file once the message is out, where it differs
  };
  const std::vector<Case> cases = {
      {"new file", std::nullopt, ""},
      {"empty file", "", ""},
      {"plain text", "OLD\r\n", ""},
      {"a last line without its end", "OLD", ""},
      {"an end mark", "OLD\r\n\x1A", "OLD\r\n\n"},
      {"three end marks", "OLD\x1A\x1A\x1A", "OLD\n\x1A\x1A"},
      {"bytes behind the end mark",
       "OLD\x1A"
       "garbage",
       "OLD\n"
       "garbage"},
      {"an end mark far back", far, ""},
  };
  for (const testing::Bbs bbs : testing::kBothBbs) {
    for (const Case& c : cases) {
      for (std::size_t takes : {std::size_t{1}, std::size_t{5}, std::size_t{1999}}) {
        SCOPED_TRACE(c.name);
        SCOPED_TRACE(takes);
        SCOPED_TRACE(nameOf(bbs));
        Rig rig;
        rig.serve(bbs);
        if (c.former) rig.fake.memory.addFile(kMailIn, *c.former);
        const std::string after =
            bbs == testing::Bbs::Windows && !c.windows.empty() ? c.windows : c.former.value_or("");
        rig.cutShort(std::string(2000, 'm'), takes);
        ASSERT_NE(rig.mail(), after);
        EXPECT_TRUE(rig.journal.pending());
        EXPECT_EQ(codeRaisedBy([&] { rig.journal.takeOut(); }), std::nullopt);
        EXPECT_EQ(rig.mail(), after);
        EXPECT_FALSE(rig.journal.pending());
        EXPECT_EQ(rig.fake.memory.openHandles(), 0);
      }
    }
  }
}

// Nothing written: nothing to take out.
TEST(MessageJournal, NothingWrittenLeavesNothingPending) {
  Rig rig;
  rig.fake.memory.addFile(kMailIn, "OLD\x1A");
  rig.cutShort("message", 0);
  EXPECT_FALSE(rig.journal.pending());
  EXPECT_EQ(rig.mail(), "OLD\x1A");
  EXPECT_EQ(rig.fake.memory.openHandles(), 0);
}

// Another program's bytes are never touched: when the file has grown past
// the cut message, its own bytes become blanks where they stand (line ends
// kept, the last byte a line feed). It acts on the file it wrote, wherever
// its name now leads, and only on bytes that are still its own: a file that
// another program emptied, cut or rewrote keeps what that program left.
TEST(MessageJournal, TakesOutOnlyItsOwnBytesOfTheFileItWrote) {
  constexpr char kImported[] = "C:\\BBS\\IMPORT.IN";
  const std::string other = "SP QQ9OTH\r\n/EX\r\n";
  struct Case {
    const char* name;
    std::string former;
    std::string text;
    std::size_t takes;
    std::function<void(FakePlatform&)> since;
    std::string after;
    std::optional<std::string> imported = std::nullopt;
  };
  auto appended = [&](FakePlatform& f) { f.memory.addFile(kMailIn, *f.memory.contents(kMailIn) + other); };
  auto leaves = [](std::string bytes) { return [=](FakePlatform& f) { f.memory.addFile(kMailIn, bytes); }; };
  const std::vector<Case> cases = {
      {"grown: blanks", "OLD\r\n", "message", 3, appended, "OLD\r\n  \n" + other},
      {"grown: line ends kept", "OLD\r\n", "ab\ncd\nef", 9, appended, "OLD\r\n  \r\n  \r\n\n" + other},
      {"grown: ending in its line end", "OLD\r\n", "ab\ncd\nef", 8, appended, "OLD\r\n  \r\n  \r\n" + other},
      {"grown past its CR LF after the mark", "OLD\x1A", "message", 1, appended, "OLD\x1A\n" + other},
      {"renamed away (imported): cut off there", "OLD\r\n", "message", 3,
       [&](FakePlatform& f) { f.memory.renameFile(kMailIn, kImported); }, "<missing>", "OLD\r\n"},
      {"renamed away, then grown there", "OLD\r\n", "message", 3,
       [&](FakePlatform& f) {
         f.memory.renameFile(kMailIn, kImported);
         f.memory.addFile(kImported, *f.memory.contents(kImported) + other);
       },
       "<missing>", "OLD\r\n  \n" + other},
      {"replaced: the new file is not touched", "OLD\r\n", "message", 3,
       [](FakePlatform& f) { f.memory.replaceFile(kMailIn, "NEW\r\nmes"); }, "NEW\r\nmes"},
      {"emptied", "OLD\r\n", "message", 3, leaves(""), ""},
      {"cut shorter by another", "OLD\r\n", "message", 3, leaves("OL"), "OL"},
      {"cut inside the message: what is left still ends the file", "OLD\r\n", "message", 5, leaves("OLD\r\nme"),
       "OLD\r\n"},
      {"rewritten over it by another", "OLD\r\n", "message", 5, leaves("OLD\r\nSP QQ9OTH\r\n"), "OLD\r\nSP QQ9OTH\r\n"},
      {"rewritten over it, its place longer", "OLD\r\n", "message", 5, leaves("OLD\r\nmesXY" + other),
       "OLD\r\nmesXY" + other},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    rig.fake.memory.addFile(kMailIn, c.former);
    rig.cutShort(c.text, c.takes);
    c.since(rig.fake);
    EXPECT_EQ(codeRaisedBy([&] { rig.journal.takeOut(); }), std::nullopt);
    EXPECT_EQ(rig.mail(), c.after);
    EXPECT_EQ(rig.fake.memory.contents(kImported), c.imported);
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
  rig.fake.files.shortWrite(rig.fake.files.count(FileSystemCall::Write) + 1, 2);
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
    FileSystemCall op;
    DosFault fault;
    Code expected;
    bool retried;  // a refused close comes once the bytes are out
  };
  for (const Case& c :
       {Case{"length refused", FileSystemCall::Length, DosFault::Refused, Code::PathFileAccessError, true},
        Case{"seek in conflict", FileSystemCall::Seek, DosFault::SharingViolation, Code::PermissionDenied, true},
        Case{"read back refused", FileSystemCall::Read, DosFault::Refused, Code::PathFileAccessError, true},
        Case{"truncate refused", FileSystemCall::Truncate, DosFault::Refused, Code::PathFileAccessError, true},
        Case{"truncate over quota", FileSystemCall::Truncate, DosFault::DiskFull, Code::DiskFull, true},
        Case{"medium fails", FileSystemCall::Seek, DosFault::DriveNotReady, Code::DiskNotReady, true},
        Case{"close refused", FileSystemCall::Close, DosFault::Refused, Code::PathFileAccessError, false}}) {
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
