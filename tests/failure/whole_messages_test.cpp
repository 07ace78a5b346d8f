#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iostream>
#include <set>

#include "support/bbs_run.h"

namespace zarpel::testing {
namespace {

constexpr const char* kFormer = "SP QQ9OLD @ QQ1BBS\r\nearlier\r\n/EX\r\n\x1a";
// kFormer once the Windows BBS's first message has made its end mark a line feed.
const std::string kMarkChanged = "SP QQ9OLD @ QQ1BBS\r\nearlier\r\n/EX\r\n\n";

// What stands before the run's first message: on Linux the mark stays and
// the message's own CR LF follows it; on Windows the mark became a line feed.
std::string beforeTheRun(Bbs bbs) { return bbs == Bbs::Linux ? std::string(kFormer) : kMarkChanged; }
std::string firstBytes(Bbs bbs) { return bbs == Bbs::Linux ? "\r\n" : ""; }

// A run that writes four parts and the trailer, over a "mail.in" that ends
// in an end-of-file mark.
BbsSetup severalParts() {
  BbsSetup setup;
  setup.config = "QQ2BBS\r\nC:\\BBS\\SYSTEM\r\n1\r\n";
  setup.mailIn = kFormer;
  return setup;
}

void installFor(FakePlatform& fake, const BbsSetup& setup, Bbs bbs) {
  install(fake, setup);
  fake.memory.setImportStopsAtEndMark(bbs == Bbs::Windows);
}

struct Reference {
  Bbs bbs = Bbs::Linux;
  int calls = 0;
  std::vector<CallRecord> log;
  std::vector<std::string> messages;  // the first without the CR LF before it
};

Reference referenceRun(const BbsSetup& setup, Bbs bbs) {
  FakePlatform fake;
  installFor(fake, setup, bbs);
  EXPECT_EQ(runOnFake(fake), 0);
  Reference ref;
  ref.bbs = bbs;
  ref.calls = fake.files.calls();
  ref.log = fake.files.log();
  const std::string after = mailIn(fake);
  const std::string before = beforeTheRun(bbs);
  EXPECT_EQ(after.substr(0, before.size() + firstBytes(bbs).size()), before + firstBytes(bbs));
  ref.messages = messagesOf(after.substr(before.size() + firstBytes(bbs).size()));
  return ref;
}

std::string completeRun(const Reference& ref) {
  std::string full = beforeTheRun(ref.bbs) + firstBytes(ref.bbs);
  for (const std::string& message : ref.messages) full += message;
  return full;
}

// What "mail.in" may hold after a run: its former bytes (on Windows with the
// mark made a line feed, which a take-out leaves), or those followed by the
// run's first whole messages, or by the notice.
std::set<std::string> allowedOutcomes(const Reference& ref) {
  const std::string before = beforeTheRun(ref.bbs);
  const std::string lineEnd = firstBytes(ref.bbs);
  std::set<std::string> allowed{kFormer, before, before + lineEnd + notice("QQ2BBS"), before + lineEnd + notice("")};
  std::string grown = before + lineEnd;
  for (const std::string& message : ref.messages) {
    grown += message;
    allowed.insert(grown);
  }
  return allowed;
}

struct SweepCount {
  int runs = 0;
  int violations = 0;
};

// `lastClose`: the failing call is the close of "mail.in" after the last
// message went in whole; the reply then stays, and the failure is reported.
void check(FakePlatform& fake, int status, const std::set<std::string>& allowed, const std::string& complete,
           SweepCount& count, const std::string& what, bool lastClose = false) {
  ++count.runs;
  const std::string after = mailIn(fake);
  const bool whole = allowed.count(after) == 1;
  const bool statusTells = status == 0 ? after == complete : after != complete || lastClose;
  const bool closed = fake.memory.openHandles() == 0;
  if (whole && statusTells && closed) return;
  ++count.violations;
  ADD_FAILURE() << what << ": status " << status << (closed ? "" : ", files left open") << ", mail.in:\n" << after;
}

TEST(WholeMessages, EveryFailingCallLeavesWholeMessages) {
  for (const Bbs bbs : kBothBbs) {
    SCOPED_TRACE(nameOf(bbs));
    const BbsSetup setup = severalParts();
    const Reference ref = referenceRun(setup, bbs);
    ASSERT_EQ(ref.messages.size(), 4u);  // three parts, then the empty last part with the trailer
    const std::set<std::string> allowed = allowedOutcomes(ref);
    const std::string full = completeRun(ref);

    SweepCount count;
    int failed = 0;
    for (int k = 1; k <= ref.calls; ++k) {
      // Interrupted stands for a wait cut short with no break noted: the call is made again.
      for (DosFault fault : kAllFaults) {
        FakePlatform fake;
        installFor(fake, setup, bbs);
        fake.files.failAt(k, fault);
        const int status = runOnFake(fake);
        ++failed;
        check(fake, status, allowed, full, count,
              "call " + std::to_string(k) + " fails " + std::string(faultName(fault)), k == ref.calls);
      }
      for (std::size_t takes : {std::size_t{0}, std::size_t{7}}) {
        FakePlatform fake;
        installFor(fake, setup, bbs);
        fake.files.shortWriteAt(k, takes);
        const int status = runOnFake(fake);
        check(fake, status, allowed, full, count, "call " + std::to_string(k) + " takes " + std::to_string(takes));
      }
    }
    // Each message goes in with one call, so the calls that can fail are
    // few; the outcomes are the same, but for a close that fails after the
    // last message went in whole.
    std::cout << "whole-message sweep, " << nameOf(bbs) << ": " << ref.calls << " calls, " << failed
              << " calls failed, " << count.runs << " runs, violations: " << count.violations
              << " (a failed close after the last message leaves it, status 1)\n";
    EXPECT_EQ(count.violations, 0);
  }
}

TEST(WholeMessages, BreakBeforeEveryCallLeavesWholeMessages) {
  for (const Bbs bbs : kBothBbs) {
    SCOPED_TRACE(nameOf(bbs));
    const BbsSetup setup = severalParts();
    const Reference ref = referenceRun(setup, bbs);
    const std::set<std::string> allowed = allowedOutcomes(ref);
    const std::string full = completeRun(ref);

    SweepCount count;
    for (int k = 1; k <= ref.calls; ++k) {
      FakePlatform fake;
      installFor(fake, setup, bbs);
      fake.files.beforeCall = [&fake, k](const CallRecord&) {
        if (fake.files.calls() == k) fake.breaks.press();
      };
      const int status = runOnFake(fake);
      check(fake, status, allowed, full, count, "break before call " + std::to_string(k));
      if (status != 0) {
        EXPECT_EQ(fake.console.out, "*Break*") << "call " << k;
        EXPECT_EQ(fake.console.err, "zarpel: break\n") << "call " << k;
      }
    }
    std::cout << "break sweep, " << nameOf(bbs) << ": " << count.runs << " runs, violations: " << count.violations
              << "\n";
    EXPECT_EQ(count.violations, 0);
  }
}

constexpr const char* kImported = "C:\\BBS\\IMPORT.IN";
const std::string kOther = "SP QQ9OTH @ QQ1BBS\r\notro programa\r\n/EX\r\n";

// What one file holds, message by message: the former one, another
// program's, the run's own (by their index in the reference), blank runs
// left by a take-out, and anything else, torn.
struct Sorted {
  std::vector<std::size_t> ours;
  int others = 0;
  int former = 0;
  int blanked = 0;
  int torn = 0;
  bool nul = false;
};

void sortInto(Sorted& sorted, const std::string& bytes, const Reference& ref) {
  sorted.nul = sorted.nul || bytes.find('\0') != std::string::npos;
  for (std::string piece : messagesOf(bytes)) {
    // A mark made a line feed, and the CR LF after what followed it, stand
    // before a message, and so do blanks a take-out left. A mark right
    // before a message would cut its first line: that one is torn.
    // (A mark with a line end after it leaves the BBS an empty piece.)
    std::size_t text = 0;
    while (text < piece.size() && (piece[text] == ' ' || piece[text] == '\r' || piece[text] == '\n' ||
                                   (piece[text] == '\x1a' && (text + 1 == piece.size() || piece[text + 1] == '\r' ||
                                                              piece[text + 1] == '\n')))) {
      ++text;
    }
    if (text == piece.size()) text = std::string::npos;
    if (piece.substr(0, text).find(' ') != std::string::npos) ++sorted.blanked;
    if (text == std::string::npos) continue;
    piece.erase(0, text);
    // Appended after the mark put back: as it would be without the run.
    if (piece == kOther || piece == "\x1a" + kOther) {
      ++sorted.others;
      continue;
    }
    if (piece == std::string(kMarkChanged)) {
      ++sorted.former;
      continue;
    }
    if (piece == std::string(kFormer).substr(0, kMarkChanged.size() - 1)) {
      ++sorted.former;
      continue;
    }
    const auto at = std::find(ref.messages.begin(), ref.messages.end(), piece);
    if (at == ref.messages.end()) {
      ++sorted.torn;
    } else {
      sorted.ours.push_back(static_cast<std::size_t>(at - ref.messages.begin()));
    }
  }
}

struct Moment {
  const char* what;
  std::function<void(MemoryFileSystem&)> act;
  int others;           // messages of the other program it leaves
  bool duringAMessage;  // also between the open of "mail.in" and its close
  bool keepsAll;        // else the messages that went in before it are gone with the file
};

std::vector<Moment> moments() {
  return {
      {"another program appends a message ended by a mark",
       [](MemoryFileSystem& m) { m.addFile(kMailIn, m.contents(kMailIn).value_or("") + kOther + "\x1a"); }, 1, true,
       true},
      {"mail.in emptied, the mark going with it", [](MemoryFileSystem& m) { m.addFile(kMailIn, ""); }, 0, true, false},
      // A file taken away while a message goes in keeps that message: the
      // open and the write are two calls.
      {"mail.in removed", [](MemoryFileSystem& m) { m.removeFile(kMailIn); }, 0, false, false},
      {"mail.in renamed (imported)", [](MemoryFileSystem& m) { m.renameFile(kMailIn, kImported); }, 0, false, true},
      {"a new mail.in put in its place", [](MemoryFileSystem& m) { m.replaceFile(kMailIn, kOther); }, 1, false, false},
  };
}

// Another program at work on "mail.in" just before each call of the run in
// turn: the run still answers in full, each of its messages whole and once,
// in order, in the file that was "mail.in" when it went in; the other
// program's message stays whole; nothing is torn and no NUL appears.
void anotherProgramBeforeEveryCall(Bbs bbs) {
  const BbsSetup setup = severalParts();
  const Reference ref = referenceRun(setup, bbs);
  // Which calls come while a message goes in: after the open of "mail.in"
  // up to the close of its handle.
  std::vector<bool> during(ref.log.size() + 1, false);
  FileHandle open = -1;
  for (std::size_t i = 0; i < ref.log.size(); ++i) {
    const CallRecord& call = ref.log[i];
    if (open >= 0) during[i + 1] = true;
    if ((call.op == FileSystemCall::Open || call.op == FileSystemCall::Create) && call.path == kMailIn)
      open = call.handle;
    if (call.op == FileSystemCall::Close && call.handle == open) open = -1;
  }
  int runs = 0;
  int violations = 0;
  for (const Moment& moment : moments()) {
    for (int k = 1; k <= ref.calls; ++k) {
      if (during[static_cast<std::size_t>(k)] && !moment.duringAMessage) continue;
      FakePlatform fake;
      installFor(fake, setup, bbs);
      fake.files.beforeCall = [&](const CallRecord&) {
        if (fake.files.calls() == k) moment.act(fake.memory);
      };
      const int status = runOnFake(fake);
      ++runs;
      Sorted sorted;
      for (const char* path : {kImported, kMailIn}) sortInto(sorted, fake.memory.contents(path).value_or(""), ref);
      // The run's messages in order up to the last, all of them where the
      // file kept what it had.
      const std::size_t first = ref.messages.size() - std::min(sorted.ours.size(), ref.messages.size());
      std::vector<std::size_t> expected;
      for (std::size_t i = moment.keepsAll ? 0 : first; i < ref.messages.size(); ++i) expected.push_back(i);
      // A message that found the other's mark-ended message before it, after
      // its look at the file, was blanked and written anew: one blank run.
      const int mended = during[static_cast<std::size_t>(k)] && moment.others > 0 ? 1 : 0;
      const bool whole = status == 0 && sorted.ours == expected && sorted.others == moment.others && sorted.torn == 0 &&
                         sorted.blanked <= mended && !sorted.nul && fake.memory.openHandles() == 0;
      if (whole) continue;
      ++violations;
      ADD_FAILURE() << moment.what << " before call " << k << ": status " << status << ", " << sorted.ours.size()
                    << " of ours, " << sorted.torn << " torn, mail.in:\n"
                    << mailIn(fake);
    }
  }
  std::cout << "another-program sweep, " << nameOf(bbs) << ": " << runs << " runs, violations: " << violations << "\n";
  EXPECT_EQ(violations, 0);
}

TEST(WholeMessages, AnotherProgramBeforeEveryCallLosesNothing) {
  for (const Bbs bbs : kBothBbs) {
    SCOPED_TRACE(nameOf(bbs));
    anotherProgramBeforeEveryCall(bbs);
  }
}

// A message cut short by a full disk while another program appends after
// it, before each call of the take-out in turn: the other program's message
// stays whole, the cut one is taken out or left as blanks, and the messages
// before it stay.
void growsBeforeTheTakeOut(Bbs bbs) {
  const BbsSetup setup = severalParts();
  const Reference ref = referenceRun(setup, bbs);
  int runs = 0;
  int violations = 0;
  int blanked = 0;
  int window = 0;
  for (std::size_t a = 0; a < ref.log.size(); ++a) {
    if (ref.log[a].op != FileSystemCall::Append) continue;
    const int append = static_cast<int>(a) + 1;
    for (int k = append + 1; k <= ref.calls + 8; ++k) {
      FakePlatform fake;
      installFor(fake, setup, bbs);
      fake.files.shortWriteAt(append, 7);
      bool done = false;
      bool inTheCut = false;
      fake.files.beforeCall = [&](const CallRecord& call) {
        if (fake.files.calls() != k) return;
        done = true;
        // Between the take-out's look at the length and its cut.
        inTheCut = call.path == kMailIn && (call.op == FileSystemCall::Seek || call.op == FileSystemCall::Read ||
                                            call.op == FileSystemCall::Truncate);
        fake.memory.addFile(kMailIn, fake.memory.contents(kMailIn).value_or("") + kOther);
      };
      const int status = runOnFake(fake);
      if (!done) break;  // the run made fewer calls
      ++runs;
      Sorted sorted;
      sortInto(sorted, mailIn(fake), ref);
      blanked += sorted.blanked;
      bool prefix = true;
      for (std::size_t i = 0; i < sorted.ours.size(); ++i) prefix = prefix && sorted.ours[i] == i;
      const bool whole = status == 1 && prefix && sorted.others == 1 && sorted.torn == 0 && !sorted.nul &&
                         sorted.blanked <= 1 && fake.memory.openHandles() == 0;
      if (whole) continue;
      // Cut off with the message, or behind the mark put back.
      if (inTheCut && sorted.others + sorted.torn <= 1 && !sorted.nul) {
        ++window;
        continue;
      }
      ++violations;
      ADD_FAILURE() << "append " << append << " short, another program before call " << k << ": status " << status
                    << ", ours " << sorted.ours.size() << ", others " << sorted.others << ", torn " << sorted.torn
                    << ", blanked " << sorted.blanked << ", open " << fake.memory.openHandles() << ", mail.in:\n"
                    << mailIn(fake);
    }
  }
  std::cout << "grown-before-the-take-out sweep, " << nameOf(bbs) << ": " << runs << " runs, " << blanked
            << " cut messages left as blanks, " << window
            << " with the other program's message appended between the take-out's look and its cut,"
            << " violations: " << violations << "\n";
  EXPECT_GT(blanked, 0);
  EXPECT_EQ(violations, 0);
}

TEST(WholeMessages, AFileThatGrowsBeforeTheTakeOutKeepsTheOthersMessage) {
  for (const Bbs bbs : kBothBbs) {
    SCOPED_TRACE(nameOf(bbs));
    growsBeforeTheTakeOut(bbs);
  }
}

}  // namespace
}  // namespace zarpel::testing
