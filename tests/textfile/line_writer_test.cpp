#include "textfile/line_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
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
#include "textfile/field_reader.h"
#include "textfile/open_files.h"
#include "textfile/text_store.h"

namespace zarpel {
namespace {

using zarpel::testing::codeRaisedBy;
using zarpel::testing::FakePlatform;
using zarpel::testing::FileSystemCall;

using zarpel::testing::kMailIn;

struct Rig : testing::MailRig {
  std::optional<Code> openMail(int number = 2) {
    return codeRaisedBy([&] { writer.openAppend("mail.in", number); });
  }
  int writes() const { return fake.files.count(FileSystemCall::Write) + fake.files.count(FileSystemCall::Append); }
  std::vector<std::size_t> writeSizes() const {
    std::vector<std::size_t> sizes;
    for (const auto& call : fake.files.log()) {
      if (call.op == FileSystemCall::Write || call.op == FileSystemCall::Append) sizes.push_back(call.size);
    }
    return sizes;
  }
  // Whether `number` is free: a write to it finds nothing open.
  bool isFree(int number) {
    return codeRaisedBy([&] { writer.endLine(number); }) == Code::BadFileNameOrNumber;
  }
};

// What mail.in holds after `lines` ran between an open and a close.
std::string written(const std::function<void(LineWriter&)>& lines) {
  // A fresh rig means mail.in does not exist yet, so the result is the message alone. The
  // callbacks must write to number 2, the one opened here.
  Rig rig;
  rig.writer.openAppend("mail.in", 2);
  lines(rig.writer);
  rig.writer.close(2);
  return rig.mail();
}

TEST(LineWriterItems, AreWrittenByteForByte) {
  // The length is given because the text holds a NUL, at which a plain literal would end.
  const std::string raw("\t\x1A\xFF\0\x7F", 5);
  const std::string longText(300, 'r');
  struct Case {
    const char* name;
    std::function<void(LineWriter&)> lines;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"empty text and line end",
       [](LineWriter& w) {
         w.writeText(2, "");
         w.endLine(2);
       },
       "\r\n"},
      {"bare line end", [](LineWriter& w) { w.endLine(2); }, "\r\n"},
      {"zero", [](LineWriter& w) { w.writeInteger(2, 0); }, " 0 "},
      {"five", [](LineWriter& w) { w.writeInteger(2, 5); }, " 5 "},
      {"minus one", [](LineWriter& w) { w.writeInteger(2, -1); }, "-1 "},
      {"largest", [](LineWriter& w) { w.writeInteger(2, 32767); }, " 32767 "},
      {"smallest", [](LineWriter& w) { w.writeInteger(2, -32768); }, "-32768 "},
      {"count line",
       [](LineWriter& w) {
         // A number that is not negative gets a blank in the sign's place and one behind it. With
         // the blank that starts the text, two stand between 2 and Ruta, which is why the expected
         // bytes are spelled out in hex.
         w.writeInteger(2, 2);
         w.writeText(2, " Ruta(s)");
         w.endLine(2);
       },
       "\x20\x32\x20\x20\x52\x75\x74\x61\x28\x73\x29\x0D\x0A"},
      {"items joined with nothing between",
       [](LineWriter& w) {
         // No separator is added between items: the blanks around 12 come from the number itself,
         // and b follows directly.
         w.writeText(2, "a");
         w.writeInteger(2, 12);
         w.writeText(2, "b");
         w.endLine(2);
         w.writeText(2, "c");
         w.endLine(2);
       },
       "a 12 b\r\nc\r\n"},
      {"300 bytes on one line",
       [&](LineWriter& w) {
         w.writeText(2, longText);
         w.endLine(2);
       },
       longText + "\r\n"},
      {"control bytes pass unchanged", [&](LineWriter& w) { w.writeText(2, raw); }, raw},
      {"CR and LF in a text become blanks",
       [](LineWriter& w) {
         // Each CR and each LF turns into one blank, so the pair before D leaves two and the text
         // keeps its length. Real line ends come from endLine.
         w.writeText(2, "A\rB\nC\r\nD");
         w.endLine(2);
       },
       "A B C  D\r\n"},
      {"CR and LF become blanks in a long text", [](LineWriter& w) { w.writeText(2, std::string(700, '\n') + "\r"); },
       std::string(701, ' ')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(written(c.lines), c.expected);
  }
}

// The message goes behind the file's last byte, after a CR LF of its own
// when that byte is no line feed. Only for the Windows BBS, which stops
// reading at the first end mark, does that mark (in the last 128 bytes)
// become a line feed where it stands; the Linux BBS passes over it.
TEST(LineWriterAppend, TheMessageBeginsALineAndOnlyTheWindowsBbsHasItsMarkChanged) {
  const std::string tail127(127, 'a');
  struct Case {
    const char* name;
    std::optional<std::string> former;
    std::string linux;
    std::string windows;  // where it differs
  };
  const std::vector<Case> cases = {
      {"new file", std::nullopt, "NEW", ""},
      {"empty file", "", "NEW", ""},
      {"a line end", "OLD\r\n", "OLD\r\nNEW", ""},
      {"a Unix line end", "OLD\n", "OLD\nNEW", ""},
      {"a last line without its end", "OLD", "OLD\r\nNEW", ""},
      {"another program's /EX without its line end", "SP QQ9OTH\r\nx\r\n/EX", "SP QQ9OTH\r\nx\r\n/EX\r\nNEW", ""},
      {"a lone CR", "OLD\r", "OLD\r\r\nNEW", ""},
      {"a final end mark", "OLD\r\n\x1A", "OLD\r\n\x1A\r\nNEW", "OLD\r\n\nNEW"},
      {"a mark inside the last line", "typed: \x1A/AB means abort", "typed: \x1A/AB means abort\r\nNEW",
       "typed: \n/AB means abort\r\nNEW"},
      {"a mark 129 bytes back is left alone", "X\x1A" + tail127 + "a", "X\x1A" + tail127 + "a\r\nNEW", ""},
      {"a mark exactly 128 bytes back; the bytes after it stay", "X\x1A" + tail127, "X\x1A" + tail127 + "\r\nNEW",
       "X\n" + tail127 + "\r\nNEW"},
      {"another program's message after the mark", "OLD\x1ASP QQ9OTH\r\n/EX\r\n", "OLD\x1ASP QQ9OTH\r\n/EX\r\nNEW",
       "OLD\nSP QQ9OTH\r\n/EX\r\nNEW"},
      {"a Unix line end after the mark", "OLD\x1A\n", "OLD\x1A\nNEW", "OLD\n\nNEW"},
      {"the first mark of two",
       "A\x1A"
       "B\x1A",
       "A\x1A"
       "B\x1A\r\nNEW",
       "A\nB\x1A\r\nNEW"},
      {"three marks", "OLD\x1A\x1A\x1A", "OLD\x1A\x1A\x1A\r\nNEW", "OLD\n\x1A\x1A\r\nNEW"},
  };
  for (const testing::Bbs bbs : testing::kBothBbs) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      SCOPED_TRACE(nameOf(bbs));
      Rig rig;
      rig.serve(bbs);
      if (c.former) rig.fake.memory.addFile(kMailIn, *c.former);
      ASSERT_EQ(rig.openMail(), std::nullopt);
      rig.writer.writeText(2, "NEW");
      rig.writer.close(2);
      EXPECT_EQ(rig.mail(), bbs == testing::Bbs::Windows && !c.windows.empty() ? c.windows : c.linux);
      // On Linux nothing but the append writes.
      if (bbs == testing::Bbs::Linux) {
        EXPECT_EQ(rig.fake.files.count(FileSystemCall::ChangeByte) + rig.fake.files.count(FileSystemCall::Write), 0);
      }
    }
  }
}

// The close must give back both the number and the path, or the second open would raise
// FileAlreadyOpen.
TEST(LineWriterAppend, TwoOpensInARowGiveBothLines) {
  Rig rig;
  for (const char* text : {"first", "second"}) {
    rig.writer.openAppend("mail.in", 2);
    rig.writer.writeText(2, text);
    rig.writer.endLine(2);
    rig.writer.close(2);
  }
  EXPECT_EQ(rig.mail(), "first\r\nsecond\r\n");
  EXPECT_EQ(rig.fake.memory.openHandles(), 0);
}

// The Linux BBS needs the last byte alone; the Windows one the last 128,
// where a mark may be.
TEST(LineWriterAppend, ReadsOnlyTheTailItNeeds) {
  for (const testing::Bbs bbs : testing::kBothBbs) {
    SCOPED_TRACE(nameOf(bbs));
    Rig rig;
    rig.serve(bbs);
    rig.fake.memory.addFile(kMailIn, std::string(1000, 'x') + "\n");
    rig.writer.openAppend("mail.in", 2);
    rig.writer.writeText(2, "y");
    rig.writer.close(2);
    std::size_t read = 0;
    for (const auto& call : rig.fake.files.log()) {
      if (call.op == FileSystemCall::Read) read += call.done;
    }
    EXPECT_EQ(read, bbs == testing::Bbs::Linux ? 1u : 128u);
    EXPECT_EQ(rig.fake.files.count(FileSystemCall::Append), 1);
    EXPECT_EQ(rig.mail(), std::string(1000, 'x') + "\ny");
  }
}

// What another program appended after the open stays, before the message.
TEST(LineWriterAppend, WritesAtTheEndOfTheFileAsItIsAtTheClose) {
  Rig rig;
  rig.fake.memory.addFile(kMailIn, "OLD\r\n");
  rig.writer.openAppend("mail.in", 2);
  rig.writer.writeText(2, "ours");
  rig.writer.endLine(2);
  // addFile replaces the whole content, standing in for the other program. The end must be found
  // during the close: a position remembered from the open, byte 5, would put the message over
  // THEIRS.
  rig.fake.memory.addFile(kMailIn, "OLD\r\nTHEIRS\r\n");
  rig.writer.close(2);
  EXPECT_EQ(rig.mail(), "OLD\r\nTHEIRS\r\nours\r\n");
}

// The host keeps the created file's name as the server spells it.
class SpellingProbe : public zarpel::testing::MemoryFileSystem {
 public:
  // Notes the spelling and passes the call on, so the file is really made and its content can be
  // checked afterwards.
  OpenResult create(const FileName& name) override {
    created.push_back(name.spelling);
    return MemoryFileSystem::create(name);
  }
  std::vector<std::string> created;
};

TEST(LineWriterAppend, CreatesAMissingFileSpelledAsWritten) {
  SpellingProbe probe;
  probe.setCurrentDirectory("\\bbs");
  zarpel::testing::FakeBreakWatch watch;
  zarpel::testing::TextFileStack stack(probe, watch);
  LineWriter& writer = stack.writer;
  writer.openAppend("mail.in", 2);
  writer.writeText(2, "x");
  writer.close(2);
  // Current directory and name are joined behind the drive with their lower case kept.
  EXPECT_EQ(probe.created, std::vector<std::string>{"C:\\bbs\\mail.in"});
  EXPECT_EQ(probe.contents(kMailIn), "x");
}

// Between two messages another program takes "mail.in" away (the BBS
// importing it), removes it or puts a new one in its place: the next message
// goes to the file that is "mail.in" then, found or created anew.
TEST(LineWriterShared, EachMessageGoesToTheFileThatIsMailInThen) {
  constexpr char kImported[] = "C:\\BBS\\IMPORT.IN";
  struct Case {
    const char* name;
    std::function<void(testing::MemoryFileSystem&)> between;
    std::string mail;
    std::optional<std::string> imported;
  };
  const std::vector<Case> cases = {
      {"renamed", [&](testing::MemoryFileSystem& m) { m.renameFile(kMailIn, kImported); }, "B\r\n", "OLD\r\nA\r\n"},
      {"removed", [](testing::MemoryFileSystem& m) { m.removeFile(kMailIn); }, "B\r\n", std::nullopt},
      {"replaced", [](testing::MemoryFileSystem& m) { m.replaceFile(kMailIn, "NEW\r\n"); }, "NEW\r\nB\r\n",
       std::nullopt},
      {"emptied", [](testing::MemoryFileSystem& m) { m.addFile(kMailIn, ""); }, "B\r\n", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    rig.fake.memory.addFile(kMailIn, "OLD\r\n");
    for (const char* text : {"A", "B"}) {
      // The other program acts after A is closed and before the second open, when the writer holds
      // no handle. Nothing learned from the first message may be reused: after the rename, OLD and
      // A are in IMPORT.IN and the new mail.in holds B alone.
      if (text[0] == 'B') c.between(rig.fake.memory);
      ASSERT_EQ(rig.openMail(), std::nullopt);
      rig.writer.writeText(2, text);
      rig.writer.endLine(2);
      EXPECT_EQ(codeRaisedBy([&] { rig.writer.close(2); }), std::nullopt);
    }
    EXPECT_EQ(rig.mail(), c.mail);
    // A file that does not exist reads as nullopt, so the cases without an import also check that
    // none appeared.
    EXPECT_EQ(rig.fake.memory.contents(kImported), c.imported);
    EXPECT_EQ(rig.fake.memory.openHandles(), 0);
  }
}

// Another program at work on "mail.in" just before one of the writer's
// calls: whatever it wrote stays, and the message goes in whole behind it. A
// line end that the look found missing and that is there by the append is
// an empty line, which the BBS passes over.
TEST(LineWriterShared, WhatAnotherProgramDoesBetweenTwoCallsStays) {
  using testing::Bbs;
  struct Case {
    const char* name;
    Bbs bbs;
    std::optional<std::string> former;
    FileSystemCall before;
    std::function<void(testing::MemoryFileSystem&)> act;
    std::string expected;
  };
  auto appends = [](std::string bytes) {
    return [=](testing::MemoryFileSystem& m) { m.addFile(kMailIn, m.contents(kMailIn).value_or("") + bytes); };
  };
  auto leaves = [](std::string bytes) { return [=](testing::MemoryFileSystem& m) { m.addFile(kMailIn, bytes); }; };
  const std::vector<Case> cases = {
      {"made just before the create", Bbs::Linux, std::nullopt, FileSystemCall::Create, leaves("THEIRS\r\n"),
       "THEIRS\r\nNEW"},
      {"emptied before the room is made", Bbs::Linux, "OLD", FileSystemCall::Reserve, leaves(""), "\r\nNEW"},
      {"emptied before the append", Bbs::Linux, "OLD\x1A", FileSystemCall::Append, leaves(""), "\r\nNEW"},
      {"rewritten before the append", Bbs::Linux, "OLD\r\n", FileSystemCall::Append, leaves("THEIRS\r\n/EX\r\n"),
       "THEIRS\r\n/EX\r\nNEW"},
      {"appended after the look at a mark", Bbs::Linux, "OLD\x1A", FileSystemCall::Append, appends("THEIRS\r\n"),
       "OLD\x1ATHEIRS\r\n\r\nNEW"},
      // The message would be glued to it: blanked where it stands (a line
      // end for that line first), and written anew behind a line end.
      {"a mark-ended message appended after the look", Bbs::Linux, "OLD\r\n", FileSystemCall::Append,
       appends("THEIRS\x1A"), "OLD\r\nTHEIRS\x1A\r\n\n\r\nNEW"},
      {"a message without its last line end appended after the look", Bbs::Linux, "OLD\r\n", FileSystemCall::Reserve,
       appends("SP QQ9OTH\r\n/EX"), "OLD\r\nSP QQ9OTH\r\n/EX\r\n\n\r\nNEW"},
      {"rewritten without a last line end after the look", Bbs::Linux, "OLD\r\n", FileSystemCall::Append,
       leaves("SP QQ9OTH\r\nx\r\n/EX"), "SP QQ9OTH\r\nx\r\n/EX\r\n\n\r\nNEW"},
      {"a message without its last line end appended after the look", Bbs::Windows, "OLD\r\n", FileSystemCall::Append,
       appends("SP QQ9OTH\r\n/EX"), "OLD\r\nSP QQ9OTH\r\n/EX\r\n\n\r\nNEW"},
      {"the mark gone before its change: the file emptied", Bbs::Windows, "OLD\x1A", FileSystemCall::ChangeByte,
       leaves(""), "NEW"},
      {"the mark gone before its change: its place now another's", Bbs::Windows, "OLD\r\n\x1A",
       FileSystemCall::ChangeByte, leaves("OLD\r\n/EX\r\n"), "OLD\r\n/EX\r\nNEW"},
      {"a mark that comes after the look becomes a line feed too", Bbs::Windows, "OLD\r\n", FileSystemCall::Append,
       appends("THEIRS\x1A"), "OLD\r\nTHEIRS\nNEW"},
      {"a mark that comes after the look, not last, stays", Bbs::Windows, "OLD\r\n", FileSystemCall::Append,
       appends("THEIRS\x1A\r\n"), "OLD\r\nTHEIRS\x1A\r\nNEW"},
      {"appended after the mark's change", Bbs::Windows, "OLD\x1A", FileSystemCall::Append, appends("THEIRS\r\n"),
       "OLD\nTHEIRS\r\nNEW"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SCOPED_TRACE(nameOf(c.bbs));
    Rig rig;
    rig.serve(c.bbs);
    if (c.former) rig.fake.memory.addFile(kMailIn, *c.former);
    bool done = false;
    rig.fake.files.beforeCall = [&](const testing::CallRecord& call) {
      if (call.op != c.before || done) return;
      done = true;
      c.act(rig.fake.memory);
    };
    ASSERT_EQ(rig.openMail(), std::nullopt);
    rig.writer.writeText(2, "NEW");
    EXPECT_EQ(codeRaisedBy([&] { rig.writer.close(2); }), std::nullopt);
    EXPECT_TRUE(done);
    EXPECT_EQ(rig.mail(), c.expected);
  }
}

// A program that appends mark-ended messages without a line end again and
// again, before each of the writer's writes: the message written anew has a
// line end of its own whatever it meets.
TEST(LineWriterShared, AMessageWrittenAnewBeginsALineWhateverComesBeforeIt) {
  Rig rig;
  rig.fake.memory.addFile(kMailIn, "OLD\r\n");
  rig.fake.files.beforeCall = [&](const testing::CallRecord& call) {
    if (call.op == FileSystemCall::Append)
      rig.fake.memory.addFile(kMailIn, *rig.fake.memory.contents(kMailIn) + "THEIRS\x1A");
  };
  ASSERT_EQ(rig.openMail(), std::nullopt);
  rig.writer.writeText(2, "NEW");
  EXPECT_EQ(codeRaisedBy([&] { rig.writer.close(2); }), std::nullopt);
  EXPECT_EQ(rig.mail(), "OLD\r\nTHEIRS\x1A\r\n\nTHEIRS\x1A\r\nNEW");
  EXPECT_EQ(rig.fake.memory.openHandles(), 0);
}

// Numbers the open would refuse, such as 0, 256 and -1, are passed over in the same way as valid
// ones with nothing open, and no file call is made for them.
TEST(LineWriterClose, ANumberNotOpenIsPassedOver) {
  Rig rig;
  for (int number : {0, 1, 2, 255, 256, -1}) {
    SCOPED_TRACE(number);
    EXPECT_EQ(codeRaisedBy([&] { rig.writer.close(number); }), std::nullopt);
  }
  EXPECT_EQ(rig.fake.files.calls(), 0);
}

TEST(LineWriterOpen, AFailedOpenFreesTheNumberAndKeepsNoHandle) {
  struct Case {
    const char* name;
    std::string fileName;
    int number;
    std::function<void(FakePlatform&)> setUp;
    Code expected;
    std::optional<std::string> after;  // mail.in afterwards
  };
  auto none = [](FakePlatform&) {};
  // The file is opened for appending by a create, which opens one that exists.
  auto failOpen = [](int nth, DosFault fault) {
    return [=](FakePlatform& f) { f.files.failCall(FileSystemCall::Create, nth, fault); };
  };
  auto existing = [](std::function<void(FakePlatform&)> more) {
    return [=](FakePlatform& f) {
      f.memory.addFile(kMailIn, "OLD\x1A");
      more(f);
    };
  };
  const std::vector<Case> cases = {
      {"empty name", "", 2, none, Code::BadFileNameOrNumber, std::nullopt},
      {"number 0", "mail.in", 0, none, Code::BadFileNameOrNumber, std::nullopt},
      {"number 256", "mail.in", 256, none, Code::BadFileNameOrNumber, std::nullopt},
      {"number -1", "mail.in", -1, none, Code::BadFileNameOrNumber, std::nullopt},
      {"name against the rules", "MA<L.IN", 2, none, Code::BadFileName, std::nullopt},
      {"device", "COM1:", 2, none, Code::DeviceUnavailable, std::nullopt},
      {"other drive", "D:MAIL.IN", 2, none, Code::DeviceUnavailable, std::nullopt},
      {"missing directory", "\\NODIR\\MAIL.IN", 2, none, Code::PathNotFound, std::nullopt},
      {"directory full", "mail.in", 2,
       [](FakePlatform& f) { f.files.failCall(FileSystemCall::Create, 1, DosFault::DirectoryFull); },
       Code::TooManyFiles, std::nullopt},
      {"create refused", "mail.in", 2,
       [](FakePlatform& f) { f.files.failCall(FileSystemCall::Create, 1, DosFault::AccessDenied); },
       Code::PathFileAccessError, std::nullopt},
      {"no handle free", "mail.in", 2, existing(failOpen(1, DosFault::NoHandles)), Code::PathFileAccessError,
       "OLD\x1A"},
      {"a directory", "\\BBS", 2, none, Code::PathFileAccessError, std::nullopt},
      {"read-only file", "mail.in", 2,
       [](FakePlatform& f) {
         f.memory.addFile(kMailIn, "OLD\x1A");
         f.memory.setReadOnly(kMailIn);
       },
       Code::PathFileAccessError, "OLD\x1A"},
      {"write-only file", "mail.in", 2,
       [](FakePlatform& f) {
         f.memory.addFile(kMailIn, "OLD\x1A");
         f.memory.setWriteOnly(kMailIn);
       },
       Code::PathFileAccessError, "OLD\x1A"},
      {"sharing conflict on both opens", "mail.in", 2, existing([](FakePlatform& f) {
         f.files.failPath(FileSystemCall::Create, kMailIn, DosFault::SharingViolation);
         f.files.failPath(FileSystemCall::Open, kMailIn, DosFault::SharingViolation);
       }),
       Code::PermissionDenied, "OLD\x1A"},
      {"lock conflict on both opens", "mail.in", 2, existing([](FakePlatform& f) {
         f.files.failPath(FileSystemCall::Create, kMailIn, DosFault::LockViolation);
         f.files.failPath(FileSystemCall::Open, kMailIn, DosFault::LockViolation);
       }),
       Code::PermissionDenied, "OLD\x1A"},
      {"denied, then a sharing conflict", "mail.in", 2, existing([](FakePlatform& f) {
         f.files.failCall(FileSystemCall::Create, 1, DosFault::AccessDenied);
         f.files.failCall(FileSystemCall::Open, 1, DosFault::SharingViolation);
       }),
       Code::PermissionDenied, "OLD\x1A"},
      {"a sharing conflict, then denied", "mail.in", 2, existing([](FakePlatform& f) {
         f.files.failCall(FileSystemCall::Create, 1, DosFault::SharingViolation);
         f.files.failCall(FileSystemCall::Open, 1, DosFault::AccessDenied);
       }),
       Code::PathFileAccessError, "OLD\x1A"},
      {"write-protected medium", "mail.in", 2, existing(failOpen(1, DosFault::WriteProtected)), Code::PermissionDenied,
       "OLD\x1A"},
      {"drive not ready", "mail.in", 2, existing(failOpen(1, DosFault::DriveNotReady)), Code::DiskNotReady, "OLD\x1A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    c.setUp(rig.fake);
    // The name and the number fail at the open; the file itself at the
    // close, when the message goes in.
    EXPECT_EQ(codeRaisedBy([&] {
                rig.writer.openAppend(c.fileName, c.number);
                rig.writer.writeText(c.number, "NEW");
                rig.writer.close(c.number);
              }),
              c.expected);
    EXPECT_EQ(rig.fake.memory.openHandles(), 0);
    EXPECT_EQ(rig.store.used(), 0u);
    if (OpenFiles::validNumber(c.number)) {
      EXPECT_TRUE(rig.isFree(c.number));
    }
    EXPECT_EQ(rig.fake.memory.contents(kMailIn), c.after);
  }
}

TEST(LineWriterOpen, AFileThatOpensForWritingOnlyIsClosedAgain) {
  Rig rig;
  rig.fake.memory.addFile(kMailIn, "OLD");
  rig.fake.memory.setWriteOnly(kMailIn);
  ASSERT_EQ(rig.openMail(), std::nullopt);
  rig.writer.writeText(2, "NEW");
  EXPECT_EQ(codeRaisedBy([&] { rig.writer.close(2); }), Code::PathFileAccessError);
  const auto& log = rig.fake.files.log();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0].op, FileSystemCall::Create);
  EXPECT_EQ(log[0].access, Access::ReadWrite);
  EXPECT_EQ(log[0].fault, DosFault::AccessDenied);
  EXPECT_EQ(log[1].op, FileSystemCall::Open);
  EXPECT_EQ(log[1].access, Access::Write);
  EXPECT_EQ(log[1].fault, DosFault::None);
  EXPECT_EQ(log[2].op, FileSystemCall::Close);
  EXPECT_EQ(log[2].handle, log[1].handle);
  EXPECT_EQ(rig.fake.memory.openHandles(), 0);
}

TEST(LineWriterOpen, AWriteProtectedMediumResetsTheDisks) {
  Rig rig;
  rig.fake.files.failCall(FileSystemCall::Create, 1, DosFault::WriteProtected);
  ASSERT_EQ(rig.openMail(), std::nullopt);
  rig.writer.writeText(2, "NEW");
  EXPECT_EQ(codeRaisedBy([&] { rig.writer.close(2); }), Code::PermissionDenied);
  EXPECT_EQ(rig.fake.memory.diskResets(), 1);
}

TEST(LineWriterOpen, NoRoomInTheStoreForTheBufferRaises7) {
  FakePlatform fake;
  // A store of 512 bytes is too small for what one open takes. The open must raise before it
  // touches the file system and leave no part of the room taken.
  zarpel::testing::TextFileStack small(fake, 512);
  EXPECT_EQ(codeRaisedBy([&] { small.writer.openAppend("mail.in", 2); }), Code::OutOfMemory);
  EXPECT_EQ(fake.files.calls(), 0);
  EXPECT_EQ(small.store.used(), 0u);
}

TEST(LineWriterOpen, ANumberOrPathAlreadyOpenRaises55AndLeavesTheOpenFileAlone) {
  Rig rig;
  rig.fake.memory.addFile("C:\\BBS\\HROUTE.SYS", "route\r\n");
  rig.reader.openInput("HROUTE.SYS", 1);
  ASSERT_EQ(rig.openMail(2), std::nullopt);
  rig.writer.writeText(2, "kept");
  // Taken after the setup, so an unchanged count proves that the refusals below come from the
  // record of open files and not from a try at the file.
  const int callsBefore = rig.fake.files.calls();

  struct Case {
    const char* name;
    const char* fileName;
    int number;
  };
  // Either a taken number or a taken path is enough to refuse. Paths are compared in full and
  // without regard to case: C:\bbs\Mail.In is the mail.in already open under 2.
  for (const Case& c :
       {Case{"number open for appending, same path", "mail.in", 2},
        Case{"number open for appending, other path", "OTHER.TXT", 2}, Case{"number open for reading", "OTHER.TXT", 1},
        Case{"path open under another number", "C:\\bbs\\Mail.In", 3},
        Case{"path open for reading", "hroute.sys", 3}}) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(codeRaisedBy([&] { rig.writer.openAppend(c.fileName, c.number); }), Code::FileAlreadyOpen);
  }
  EXPECT_EQ(rig.fake.files.calls(), callsBefore);
  EXPECT_TRUE(rig.isFree(3));
  // The refused opens must not have dropped the text gathered so far, so the same message goes on
  // and arrives whole.
  rig.writer.writeText(2, " too");
  rig.writer.close(2);
  EXPECT_EQ(rig.mail(), "kept too");
  EXPECT_EQ(rig.reader.readField(1), "route");
}

TEST(LineWriterWrite, NeedsANumberOpenForAppending) {
  Rig rig;
  rig.fake.memory.addFile("C:\\BBS\\HROUTE.SYS", "route\r\n");
  rig.reader.openInput("HROUTE.SYS", 1);
  // Opened and closed without a byte, to have a number that was in use once. This also leaves
  // mail.in uncreated, which is checked at the end.
  rig.writer.openAppend("mail.in", 3);
  rig.writer.close(3);
  struct Case {
    const char* name;
    int number;
    Code expected;
  };
  for (const Case& c :
       {Case{"never opened", 2, Code::BadFileNameOrNumber}, Case{"closed again", 3, Code::BadFileNameOrNumber},
        Case{"out of range", 0, Code::BadFileNameOrNumber}, Case{"open for reading", 1, Code::BadFileMode}}) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(codeRaisedBy([&] { rig.writer.writeText(c.number, "x"); }), c.expected);
    // An empty text adds no bytes, yet the number is checked all the same.
    EXPECT_EQ(codeRaisedBy([&] { rig.writer.writeText(c.number, ""); }), c.expected);
    EXPECT_EQ(codeRaisedBy([&] { rig.writer.writeInteger(c.number, 1); }), c.expected);
    EXPECT_EQ(codeRaisedBy([&] { rig.writer.endLine(c.number); }), c.expected);
  }
  EXPECT_FALSE(rig.fake.memory.exists(kMailIn)) << "a message of no bytes opens nothing";
  // The refused writes have not moved the reader: its first field is still to come.
  EXPECT_EQ(rig.reader.readField(1), "route");
}

TEST(LineWriterMessage, GoesToTheFileInOneWriteAtTheClose) {
  for (const int lines : {20, 300}) {
    SCOPED_TRACE(lines);
    Rig rig;
    rig.writer.openAppend("mail.in", 2);
    std::string expected;
    for (int line = 0; line < lines; ++line) {
      rig.writer.writeText(2, "QQ3XYZ.BA.ARG.SOAM");
      rig.writer.writeInteger(2, static_cast<std::int16_t>(line));
      rig.writer.endLine(2);
      expected += "QQ3XYZ.BA.ARG.SOAM " + std::to_string(line) + " \r\n";
    }
    EXPECT_EQ(rig.writes(), 0);
    rig.writer.close(2);
    EXPECT_EQ(rig.writeSizes(), std::vector<std::size_t>{expected.size()});
    EXPECT_EQ(rig.mail(), expected);
  }
}

// The BBS reads a line in pieces of 79 bytes and takes a piece that begins
// with '/' as a command: "/EX" would end the message there.
TEST(LineWriterMessage, NoLinePieceBeginsWithASlashButACommand) {
  // Offsets count from 0, so pieces begin at 0, 79 and 158. Behind 78 bytes a slash is the last
  // byte of the first piece and stays; behind 79 it begins the second and gets a blank before it.
  const std::string b78(78, 'b');
  const std::string b79(79, 'b');
  struct Case {
    const char* name;
    std::function<void(LineWriter&)> lines;
    std::string expected;
  };
  // A blank that was put in counts towards the next piece: a slash and 77 b make 78 bytes, the
  // blank before them makes 79, and so the second slash begins a piece and gets a blank too.
  const std::vector<Case> cases = {
      {"a route beginning with '/'", [](LineWriter& w) { w.writeText(2, "/EXQQ7.ARG"); }, " /EXQQ7.ARG"},
      {"'/ex' in any case", [](LineWriter& w) { w.writeText(2, "/ex"); }, " /ex"},
      {"a '/' later in the line", [](LineWriter& w) { w.writeText(2, "QQ7/EX"); }, "QQ7/EX"},
      {"a '/' at byte 79", [&](LineWriter& w) { w.writeText(2, b79 + "/EXIT"); }, b79 + " /EXIT"},
      {"a '/' at byte 78 stays", [&](LineWriter& w) { w.writeText(2, b78 + "/EX"); }, b78 + "/EX"},
      {"a '/' at byte 158", [&](LineWriter& w) { w.writeText(2, b79 + b79 + "/AB"); }, b79 + b79 + " /AB"},
      {"items count together",
       [&](LineWriter& w) {
         // 78 bytes and the three of the number put the slash at 81, inside a piece. Counted from
         // the start of its own item it would wrongly get a blank.
         w.writeText(2, b78);
         w.writeInteger(2, 1);
         w.writeText(2, "/X");
       },
       b78 + " 1 /X"},
      {"the blank put in moves a later piece",
       [&](LineWriter& w) { w.writeText(2, "/" + std::string(77, 'b') + "/EX"); },
       " /" + std::string(77, 'b') + " /EX"},
      {"a line end starts again",
       [](LineWriter& w) {
         w.writeText(2, "a");
         w.endLine(2);
         w.writeText(2, "/EX");
       },
       "a\r\n /EX"},
      {"a CR written as a blank is no line end", [](LineWriter& w) { w.writeText(2, "a\r/EX"); }, "a /EX"},
      {"the command itself",
       [](LineWriter& w) {
         // writeCommand leaves the slash in the first place, where writeText would put a blank
         // before it.
         w.writeCommand(2, "/EX");
         w.endLine(2);
       },
       "/EX\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(written(c.lines), c.expected);
  }
}

// The last part and the trailer are one message: the first close keeps it.
TEST(LineWriterMessage, AMessageClosedUnfinishedGoesOnAtTheNextOpen) {
  Rig rig;
  rig.fake.memory.addFile(kMailIn, "OLD\r\n");
  rig.writer.openAppend("mail.in", 2);
  rig.writer.writeText(2, std::string(70, 'p'));
  // Gives back the number but keeps the text and the place in the line. Nothing has reached the
  // file yet, and the next openAppend takes the message up again.
  rig.writer.closeUnfinished(2);
  EXPECT_EQ(rig.mail(), "OLD\r\n");
  EXPECT_TRUE(rig.isFree(2));
  EXPECT_EQ(rig.fake.memory.openHandles(), 0);
  rig.writer.openAppend("mail.in", 2);
  rig.writer.writeText(2, "/t");  // the line goes on: byte 70 is no piece start
  rig.writer.endLine(2);
  rig.writer.close(2);
  EXPECT_EQ(rig.mail(), "OLD\r\n" + std::string(70, 'p') + "/t\r\n");
  // 70 bytes from the first part, 2 of text and the CR LF make 74, in a single write. The endLine
  // that isFree tried in between has added nothing.
  EXPECT_EQ(rig.writeSizes(), std::vector<std::size_t>{74});

  // Never ended, it is never written.
  rig.writer.openAppend("mail.in", 2);
  rig.writer.writeText(2, "lost");
  rig.writer.closeUnfinished(2);
  // Closing everything does not bring the kept text out either.
  rig.stack.table.closeAll();
  EXPECT_EQ(rig.mail(), "OLD\r\n" + std::string(70, 'p') + "/t\r\n");
}

TEST(LineWriterFailure, AShortWriteRaises61AndItsBytesAreTakenOutAgain) {
  for (std::size_t takes : {std::size_t{0}, std::size_t{100}}) {
    SCOPED_TRACE(takes);
    Rig rig;
    // The first append takes this many of the 600 bytes. With 0 nothing has to be undone, so the
    // journal has nothing pending; with 100 the partial text stays in the file until takeOut
    // removes it.
    rig.fake.files.shortAppend(1, takes);
    rig.writer.openAppend("mail.in", 2);
    rig.writer.writeText(2, std::string(600, 'x'));
    EXPECT_EQ(codeRaisedBy([&] { rig.writer.close(2); }), Code::DiskFull);
    // The rest is not tried again after a short write.
    EXPECT_EQ(rig.writes(), 1);
    EXPECT_TRUE(rig.isFree(2));
    EXPECT_EQ(rig.store.used(), 0u);
    EXPECT_EQ(rig.mail(), std::string(takes, 'x'));
    EXPECT_EQ(rig.stack.journal.pending(), takes > 0);
    rig.stack.journal.takeOut();
    EXPECT_EQ(rig.mail(), "");
    EXPECT_EQ(rig.fake.memory.openHandles(), 0);
    EXPECT_EQ(rig.openMail(2), std::nullopt) << "the number can be opened again";
  }
}

// A message the file has no room for is not begun: nothing of it goes in
// and no mark is changed, whoever's BBS it is.
TEST(LineWriterFailure, NoRoomForTheWholeMessageWritesNothingAndRaises61) {
  for (const testing::Bbs bbs : testing::kBothBbs) {
    for (const std::string former : {"OLD\r\n", "OLD\x1A"}) {
      SCOPED_TRACE(nameOf(bbs));
      SCOPED_TRACE(former);
      Rig rig;
      rig.serve(bbs);
      rig.fake.memory.addFile(kMailIn, former);
      rig.fake.memory.setCapacity(former.size() + 9);
      rig.writer.openAppend("mail.in", 2);
      rig.writer.writeText(2, "0123456789");
      EXPECT_EQ(codeRaisedBy([&] { rig.writer.close(2); }), Code::DiskFull);
      EXPECT_EQ(rig.mail(), former);
      EXPECT_EQ(rig.writes(), 0);
      EXPECT_TRUE(rig.isFree(2));
      EXPECT_FALSE(rig.stack.journal.pending());
      EXPECT_EQ(rig.fake.memory.openHandles(), 0);
    }
  }
}

// The room was there at the look but the medium took less all the same:
// what went in is taken out, and a mark made a line feed stays one.
TEST(LineWriterFailure, AMediumThatTakesLessThanItsRoomRaises61AndIsTakenOut) {
  for (const testing::Bbs bbs : testing::kBothBbs) {
    SCOPED_TRACE(nameOf(bbs));
    Rig rig;
    rig.serve(bbs);
    rig.fake.memory.addFile(kMailIn, "OLD\x1A");
    rig.fake.files.shortAppend(1, 6);
    rig.writer.openAppend("mail.in", 2);
    rig.writer.writeText(2, "0123456789");
    EXPECT_EQ(codeRaisedBy([&] { rig.writer.close(2); }), Code::DiskFull);
    EXPECT_EQ(rig.mail(), bbs == testing::Bbs::Linux ? "OLD\x1A\r\n0123" : "OLD\n012345");
    rig.stack.journal.takeOut();
    EXPECT_EQ(rig.mail(), bbs == testing::Bbs::Linux ? "OLD\x1A" : "OLD\n");
  }
}

// Writing happens at the close: whatever fails there, nothing of the message
// stays once the journal has taken it out, and the file is closed and its
// number free. On Windows a mark made a line feed before the failure stays
// one: it ends the old text as the mark did.
TEST(LineWriterFailure, AFailingCloseLeavesTheNumberFreeAndNoHalfMessage) {
  struct Case {
    const char* name;
    FileSystemCall op;
    DosFault fault;
    Code expected;
    std::string linux;  // "mail.in" afterwards; none: the call is not made for that BBS
    std::string windows;
    bool device = false;
  };
  const std::string kept = "OLD\x1A";
  for (const Case& c :
       {Case{"close refused", FileSystemCall::Close, DosFault::Refused, Code::PathFileAccessError, "OLD\x1A\r\nline",
             "OLD\nline"},
        Case{"close in conflict", FileSystemCall::Close, DosFault::SharingViolation, Code::PermissionDenied,
             "OLD\x1A\r\nline", "OLD\nline"},
        Case{"close finds the disk full", FileSystemCall::Close, DosFault::DiskFull, Code::DiskFull, "OLD\x1A\r\nline",
             "OLD\nline"},
        Case{"room refused", FileSystemCall::Reserve, DosFault::Refused, Code::PathFileAccessError, kept, kept},
        Case{"no room", FileSystemCall::Reserve, DosFault::DiskFull, Code::DiskFull, kept, kept},
        Case{"room on a medium that fails", FileSystemCall::Reserve, DosFault::GeneralFailure, Code::DeviceIoError,
             kept, kept},
        Case{"mark change refused", FileSystemCall::ChangeByte, DosFault::Refused, Code::PathFileAccessError, "", kept},
        Case{"mark change locked", FileSystemCall::ChangeByte, DosFault::LockViolation, Code::PermissionDenied, "",
             kept},
        Case{"write refused", FileSystemCall::Append, DosFault::Refused, Code::PathFileAccessError, kept, "OLD\n"},
        Case{"write locked", FileSystemCall::Append, DosFault::LockViolation, Code::PermissionDenied, kept, "OLD\n"},
        Case{"write-protected", FileSystemCall::Append, DosFault::WriteProtected, Code::PermissionDenied, kept,
             "OLD\n"},
        Case{"drive not ready", FileSystemCall::Append, DosFault::DriveNotReady, Code::DiskNotReady, kept, "OLD\n"},
        Case{"medium fails", FileSystemCall::Append, DosFault::GeneralFailure, Code::DeviceIoError, kept, "OLD\n"},
        Case{"length refused", FileSystemCall::Length, DosFault::Refused, Code::PathFileAccessError, kept, kept},
        Case{"tail read refused", FileSystemCall::Read, DosFault::Refused, Code::PathFileAccessError, kept, kept},
        Case{"tail read locked", FileSystemCall::Read, DosFault::LockViolation, Code::PermissionDenied, kept, kept},
        Case{"tail read fails on the medium", FileSystemCall::Read, DosFault::GeneralFailure, Code::DeviceIoError, kept,
             kept},
        Case{"append refused on a device", FileSystemCall::Append, DosFault::Refused, Code::DeviceIoError, "-", "-",
             true}}) {
    for (const testing::Bbs bbs : testing::kBothBbs) {
      const std::string& after = bbs == testing::Bbs::Linux ? c.linux : c.windows;
      if (after.empty()) continue;
      SCOPED_TRACE(c.name);
      SCOPED_TRACE(nameOf(bbs));
      Rig rig;
      rig.serve(bbs);
      rig.fake.memory.addFile(kMailIn, "OLD\x1A");
      std::string name = "mail.in";
      if (c.device) {
        name = "TTY";
        rig.fake.memory.addCharacterDevice("C:\\BBS\\TTY", "");
      }
      rig.writer.openAppend(name, 2);
      rig.writer.writeText(2, "line");
      rig.fake.files.failCall(c.op, 1, c.fault);
      EXPECT_EQ(codeRaisedBy([&] { rig.writer.close(2); }), c.expected);
      EXPECT_TRUE(rig.isFree(2));
      EXPECT_EQ(rig.store.used(), 0u);
      rig.stack.journal.takeOut();
      EXPECT_EQ(rig.fake.memory.openHandles(), 0);
      if (!c.device) {
        EXPECT_EQ(rig.mail(), after);
      }
      EXPECT_EQ(codeRaisedBy([&] { rig.writer.close(2); }), std::nullopt);
    }
  }
}

// An append that cannot say where its bytes went leaves them where they
// are: the take-out never acts at a guessed place.
class PlaceUnknown : public zarpel::testing::MemoryFileSystem {
 public:
  AppendResult append(FileHandle handle, const char* data, std::size_t size) override {
    const AppendResult done = MemoryFileSystem::append(handle, data, size / 2);
    return AppendResult{DosFault::Refused, done.count, std::nullopt};
  }
};

TEST(LineWriterFailure, BytesInAtAnUnknownPlaceAreNotTakenOut) {
  PlaceUnknown files;
  files.setCurrentDirectory("\\BBS");
  files.addFile(kMailIn, "OLD\r\n");
  zarpel::testing::FakeBreakWatch watch;
  zarpel::testing::TextFileStack stack(files, watch);
  stack.writer.openAppend("mail.in", 2);
  stack.writer.writeText(2, "message");
  EXPECT_EQ(codeRaisedBy([&] { stack.writer.close(2); }), Code::PathFileAccessError);
  EXPECT_FALSE(stack.journal.pending());
  EXPECT_EQ(files.contents(kMailIn), "OLD\r\nmes");
  EXPECT_EQ(files.openHandles(), 0);
}

}  // namespace
}  // namespace zarpel
