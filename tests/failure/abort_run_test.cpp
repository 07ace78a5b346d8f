#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "failure/file_fault.h"
#include "run/run_server.h"
#include "support/bbs_run.h"
#include "textfile/field_reader.h"

namespace zarpel::testing {
namespace {

constexpr const char* kTable = "C:\\BBS\\SYSTEM\\HROUTE.SYS";
constexpr const char* kFormer = "SP QQ9OLD @ QQ1BBS\r\nearlier\r\n/EX\r\n\x1a";
const std::string kPrompt = "\r\nHit any key to return to system";

// The console calls of a run in their order, so that a test sees that the
// keys are discarded after the pause and before the wait.
class ConsoleLog : public FakeConsole {
 public:
  std::vector<std::string> events;

  void write(std::string_view bytes) override {
    FakeConsole::write(bytes);
    events.push_back("write " + std::string(bytes));
  }
  void discardKeys() override {
    FakeConsole::discardKeys();
    events.emplace_back("discard");
  }
  void pause() override {
    FakeConsole::pause();
    events.emplace_back("pause");
  }
  void waitForKey() override {
    FakeConsole::waitForKey();
    events.emplace_back("wait");
  }
};

int runWith(FakePlatform& fake, ConsoleLog& console) {
  Platform platform{fake.files, console, fake.clock, fake.breaks, kRequestPath, kFakeTexts, {}};
  return zarpel::runServer(platform);
}

std::vector<std::string> promptEvents() { return {"write " + kPrompt, "pause", "discard", "wait", "write \r\n"}; }

// A route table of `lines` matches of 32 bytes each, so that every read of a
// block takes a whole number of lines.
std::string tableOf(int lines) {
  std::string table;
  for (int i = 0; i < lines; ++i) {
    std::string line = "V QQ" + std::to_string(10 + i % 90) + "XYZ.#BAIR.ARG.SOAM.TERRA\r\n";
    EXPECT_EQ(line.size(), 32u);
    table += line;
  }
  return table;
}

BbsSetup scanSetup(int quota, int lines) {
  BbsSetup setup;
  setup.config = "QQ2BBS\r\nC:\\BBS\\SYSTEM\r\n" + std::to_string(quota) + "\r\n";
  setup.table = tableOf(lines);
  setup.mailIn = kFormer;
  return setup;
}

// The messages an undisturbed run appends.
std::vector<std::string> referenceMessages(const BbsSetup& setup) {
  FakePlatform fake;
  install(fake, setup);
  EXPECT_EQ(runOnFake(fake), 0);
  const std::string former(kFormer);
  const std::string overwritten = former.substr(0, former.size() - 1);
  const std::string after = mailIn(fake);
  EXPECT_EQ(after.substr(0, overwritten.size()), overwritten);
  return messagesOf(after.substr(overwritten.size()));
}

// "mail.in" holding its former bytes followed by the first `count` messages.
std::string formerWith(const std::vector<std::string>& messages, std::size_t count) {
  std::string bytes(kFormer);
  if (count == 0) return bytes;
  bytes.pop_back();  // the first part writes over the end-of-file mark
  for (std::size_t i = 0; i < count; ++i) bytes += messages.at(i);
  return bytes;
}

// Large files compared without a diff of a megabyte.
::testing::AssertionResult sameBytes(const std::string& actual, const std::string& expected) {
  if (actual == expected) return ::testing::AssertionSuccess();
  std::size_t at = 0;
  while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
  return ::testing::AssertionFailure() << actual.size() << " bytes where " << expected.size()
                                       << " were expected, differing from offset " << at << ": \""
                                       << actual.substr(at, 80) << "\" for \"" << expected.substr(at, 80) << "\"";
}

// The notice cannot be written: "mail.in" is read-only and the route table
// is missing. abortRun reports it; the prompt only when a person sits at a
// terminal on both sides.
TEST(AbortRun, NoticeThatCannotBeWrittenIsReportedAndPromptsOnlyAtATerminal) {
  struct Row {
    bool input;
    bool output;
    bool prompt;
  };
  const Row rows[] = {{false, false, false}, {true, false, false}, {false, true, false}, {true, true, true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << "input terminal " << row.input << ", output terminal " << row.output);
    FakePlatform fake;
    BbsSetup setup;
    setup.table.reset();
    setup.mailIn = "earlier\r\n\x1a";
    install(fake, setup);
    fake.memory.setReadOnly(kMailIn);
    ConsoleLog console;
    console.inputConsole = row.input;
    console.outputConsole = row.output;

    EXPECT_EQ(runWith(fake, console), 1);
    const std::string report = "\r\nPath/File access error in ZARPEL\r\n";
    std::vector<std::string> expected = {"write \x07", "write " + report};
    if (row.prompt) {
      for (const std::string& event : promptEvents()) expected.push_back(event);
    }
    EXPECT_EQ(console.events, expected);
    EXPECT_EQ(console.out, "\x07" + report + (row.prompt ? kPrompt + "\r\n" : ""));
    EXPECT_EQ(console.keyWaits, row.prompt ? 1 : 0);
    EXPECT_EQ(console.pauses, row.prompt ? 1 : 0);
    EXPECT_EQ(console.err, "zarpel: error 75: Path/File access error: C:\\BBS\\MAIL.IN\n");
    EXPECT_EQ(mailIn(fake), "earlier\r\n\x1a");
    EXPECT_EQ(fake.memory.openHandles(), 0);
    EXPECT_TRUE(fake.breaks.stopped());
  }
}

// The break before the k-th read of the route table is acted on at the next
// step: the parts finished from the lines read before stay, whole; nothing of
// a later part, no final part, no trailer.
TEST(AbortRun, BreakDuringTheScanKeepsTheFinishedPartsOnly) {
  // Each read of the table takes a whole number of lines, eight parts' worth.
  static_assert(FieldReader::kReadBlock % 32 == 0);
  const int linesPerRead = static_cast<int>(FieldReader::kReadBlock / 32);
  const BbsSetup setup = scanSetup(linesPerRead / 8, 3 * linesPerRead);
  const std::vector<std::string> reference = referenceMessages(setup);
  ASSERT_EQ(reference.size(), 25u);  // 24 parts, then the empty last part with the trailer

  struct Row {
    int read;
    std::size_t parts;
  };
  // The fourth read finds the end of the table.
  const Row rows[] = {{1, 0}, {2, 8}, {3, 16}, {4, 24}};
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << "break before read " << row.read << " of the table");
    FakePlatform fake;
    install(fake, setup);
    int tableReads = 0;
    fake.files.beforeCall = [&](const CallRecord& call) {
      if (call.op == FileSystemCall::Read && call.path == kTable && ++tableReads == row.read) fake.breaks.press();
    };
    ConsoleLog console;

    EXPECT_EQ(runWith(fake, console), 1);
    EXPECT_TRUE(sameBytes(mailIn(fake), formerWith(reference, row.parts)));
    EXPECT_EQ(console.events, (std::vector<std::string>{"discard", "write *Break*"}));
    EXPECT_EQ(console.err, "zarpel: break\n");
    EXPECT_EQ(console.keyWaits, 0);
    EXPECT_EQ(fake.memory.openHandles(), 0);
    EXPECT_TRUE(fake.breaks.started());
    EXPECT_TRUE(fake.breaks.stopped());
  }
}

// The break polls made before "mail.in" is first opened, when the first
// message goes in, in a run of `setup` without a break.
int pollsBeforeTheFirstMessage(const BbsSetup& setup) {
  FakePlatform fake;
  install(fake, setup);
  int polls = 0;
  fake.files.beforeCall = [&](const CallRecord& call) {
    if (call.op == FileSystemCall::Create && call.path == kMailIn && polls == 0) polls = fake.breaks.polls();
  };
  runOnFake(fake);
  EXPECT_GT(polls, 12);
  return polls;
}

// A break between two lines of a part: nothing of the part reaches the file.
TEST(AbortRun, BreakInTheMiddleOfAPartLeavesNoHalfMessage) {
  FakePlatform fake;
  const BbsSetup setup = scanSetup(30, 40);
  const int atOpen = pollsBeforeTheFirstMessage(setup);
  install(fake, setup);
  fake.breaks.pressAtPoll(atOpen - 12);  // among the routes of the part
  ConsoleLog console;
  console.inputConsole = true;
  console.outputConsole = true;

  EXPECT_EQ(runWith(fake, console), 1);
  EXPECT_EQ(mailIn(fake), kFormer);
  EXPECT_EQ(fake.files.count(FileSystemCall::Write) + fake.files.count(FileSystemCall::Append), 0);
  std::vector<std::string> expected = {"discard", "write *Break*"};
  for (const std::string& event : promptEvents()) expected.push_back(event);
  EXPECT_EQ(console.events, expected);
  EXPECT_EQ(console.out, "*Break*" + kPrompt + "\r\n");
  EXPECT_EQ(console.err, "zarpel: break\n");
  EXPECT_EQ(fake.memory.openHandles(), 0);
}

// The break while the notice is being written, after the bell: the notice
// begun is taken out again; the prompt follows at a terminal.
TEST(AbortRun, BreakWhileTheNoticeIsWrittenLeavesNoHalfNotice) {
  FakePlatform fake;
  BbsSetup setup;
  setup.table.reset();
  setup.mailIn = kFormer;
  const int atOpen = pollsBeforeTheFirstMessage(setup);
  install(fake, setup);
  fake.breaks.pressAtPoll(atOpen - 3);  // among the notice's last lines
  ConsoleLog console;
  console.inputConsole = true;
  console.outputConsole = true;

  EXPECT_EQ(runWith(fake, console), 1);
  std::vector<std::string> expected = {"write \x07", "discard", "write *Break*"};
  for (const std::string& event : promptEvents()) expected.push_back(event);
  EXPECT_EQ(console.events, expected);
  EXPECT_EQ(console.err, "zarpel: break\n");
  EXPECT_EQ(mailIn(fake), kFormer);
  EXPECT_EQ(fake.memory.openHandles(), 0);
}

// After the break, each file that fails to close is reported in turn and the
// closing goes on with the next; the cut part is still taken out.
TEST(AbortRun, EachFailureWhileAbortRunClosesIsReportedAndClosingGoesOn) {
  struct Row {
    const char* what;
    std::vector<std::string> failingCloses;
    int reports;  // "mail.in" is not open while a part is gathered
  };
  const Row rows[] = {
      {"the route table", {kTable}, 1},
      {"the route table and mail.in", {kTable, kMailIn}, 1},
  };
  const int atOpen = pollsBeforeTheFirstMessage(scanSetup(30, 40));
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    FakePlatform fake;
    install(fake, scanSetup(30, 40));
    // The break comes before the first part goes in: it is never written.
    fake.breaks.pressAtPoll(atOpen - 1);
    std::map<std::string, int> closes;
    fake.files.beforeCall = [&](const CallRecord& call) {
      if (call.op != FileSystemCall::Close || ++closes[call.path] != 1) return;
      for (const std::string& path : row.failingCloses) {
        if (call.path != path) continue;
        fake.files.failCall(FileSystemCall::Close, fake.files.count(FileSystemCall::Close), DosFault::GeneralFailure);
      }
    };
    ConsoleLog console;

    EXPECT_EQ(runWith(fake, console), 1);
    std::string out = "*Break*";
    for (int i = 0; i < row.reports; ++i) out += "\r\nDevice I/O error in ZARPEL\r\n";
    EXPECT_EQ(console.out, out);
    EXPECT_EQ(console.err, "zarpel: break\n");
    EXPECT_EQ(mailIn(fake), kFormer);
    EXPECT_EQ(fake.memory.openHandles(), 0);
    EXPECT_TRUE(fake.breaks.stopped());
  }
}

// A part that cannot be written goes to the trap, which ends the run; when
// closing the files or taking the cut part out then fails too, abortRun
// reports that failure and goes on. "mail.in" is as before.
TEST(AbortRun, FailureWhileTheRunClosesItsFilesIsReportedAndClosingGoesOn) {
  struct Row {
    const char* what;
    std::function<void(FakePlatform&)> faults;
    std::string err;
  };
  // The first part goes in short; the take-out's cut is refused once.
  const Row rows[] = {
      {"closing the route table after a refused part",
       [](FakePlatform& f) {
         f.files.failCall(FileSystemCall::Append, 1, DosFault::Refused);
         f.files.failPath(FileSystemCall::Close, kTable, DosFault::GeneralFailure);
       },
       "zarpel: error 57: Device I/O error: C:\\BBS\\SYSTEM\\HROUTE.SYS\n"},
      {"cutting the part off after a full disk",
       [](FakePlatform& f) {
         f.files.shortAppend(1, 100);
         f.files.failCall(FileSystemCall::Truncate, 1, DosFault::GeneralFailure);
       },
       "zarpel: error 57: Device I/O error: C:\\BBS\\MAIL.IN\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    FakePlatform fake;
    install(fake, scanSetup(40, 48));
    row.faults(fake);
    ConsoleLog console;

    EXPECT_EQ(runWith(fake, console), 1);
    EXPECT_EQ(console.out, "\r\nDevice I/O error in ZARPEL\r\n");
    EXPECT_EQ(console.err, row.err);
    EXPECT_EQ(console.keyWaits, 0);
    EXPECT_EQ(mailIn(fake), kFormer);
    EXPECT_EQ(fake.memory.openHandles(), 0);
    EXPECT_TRUE(fake.breaks.stopped());
  }
}

// A notice cut short by a full disk goes to abortRun, the last chance to
// take it out; a take-out refused once by the host (each of its calls in
// turn) is tried again, so no half notice stays in "mail.in".
TEST(AbortRun, TakeOutRefusedOnceIsTriedAgain) {
  struct Row {
    const char* what;
    FileSystemCall op;
    int nth;  // of `op`: the notice's own length, seek and read of the tail come first
  };
  const Row rows[] = {
      {"learning the length", FileSystemCall::Length, 2},   {"seeking to the notice", FileSystemCall::Seek, 2},
      {"reading the notice back", FileSystemCall::Read, 2}, {"seeking to cut", FileSystemCall::Seek, 3},
      {"cutting the file", FileSystemCall::Truncate, 1},    {"closing mail.in", FileSystemCall::Close, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    FakePlatform fake;
    BbsSetup setup;
    setup.config.reset();
    setup.mailIn = kFormer;
    install(fake, setup);
    fake.files.shortAppend(1, 40);
    fake.files.failCall(row.op, row.nth, DosFault::GeneralFailure);

    EXPECT_EQ(runOnFake(fake), 1);
    EXPECT_EQ(mailIn(fake), kFormer);
    EXPECT_EQ(fake.console.out, "\x07\r\nDisk full in ZARPEL\r\n\r\nDevice I/O error in ZARPEL\r\n");
    EXPECT_EQ(fake.console.err, "zarpel: error 61: Disk full: C:\\BBS\\MAIL.IN\n");
    EXPECT_EQ(fake.memory.openHandles(), 0);
  }
}

// Each device failure, and each sharing conflict, gives the trap the code
// it has at every step (failure/file_fault.h), and the run ends silently,
// wherever the failure strikes; no file stays open.
TEST(DeviceFailure, EachGivesItsCodeAndTheRunEndsSilently) {
  std::vector<DosFault> faults;
  for (const DosFault fault : kAllFaults) {
    if (isDeviceFailure(fault) || isSharingConflict(fault)) faults.push_back(fault);
  }
  ASSERT_GE(faults.size(), 10u);
  struct Place {
    FileSystemCall op;
    const char* path;
  };
  const Place places[] = {{FileSystemCall::Open, kTable},  {FileSystemCall::Read, kTable},
                          {FileSystemCall::Close, kTable}, {FileSystemCall::Create, kMailIn},
                          {FileSystemCall::Read, kMailIn}, {FileSystemCall::Append, kMailIn},
                          {FileSystemCall::Close, kMailIn}};
  for (const Place& place : places) {
    for (const DosFault fault : faults) {
      SCOPED_TRACE(::testing::Message() << "fault " << fault << " at " << place.op << " of " << place.path);
      const Code code = codeOf(fault, FileStep::Transfer);
      FakePlatform fake;
      BbsSetup setup;
      setup.mailIn = "earlier\r\n";
      install(fake, setup);
      fake.files.failPath(place.op, place.path, fault);
      // A host that refuses the open for appending refuses the second try,
      // for writing only, as well.
      if (place.op == FileSystemCall::Create) fake.files.failPath(FileSystemCall::Open, place.path, fault);

      EXPECT_EQ(runOnFake(fake), 1);
      EXPECT_EQ(fake.console.out, "");
      EXPECT_EQ(fake.console.err, "zarpel: error " + std::to_string(numberOf(code)) + ": " +
                                      std::string(messageOf(code)) + ": " + place.path + "\n");
      EXPECT_EQ(fake.console.keyWaits, 0);
      // A close that fails after the message went in whole leaves it.
      const bool afterTheMessage = place.op == FileSystemCall::Close && place.path == std::string(kMailIn);
      EXPECT_EQ(mailIn(fake) == "earlier\r\n", !afterTheMessage) << mailIn(fake);
      EXPECT_EQ(fake.memory.openHandles(), 0);
      EXPECT_EQ(fake.memory.diskResets(), fault == DosFault::WriteProtected ? 1 : 0);
    }
  }
}

}  // namespace
}  // namespace zarpel::testing
