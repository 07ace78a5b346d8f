#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "run/run_server.h"
#include "scan/read_ahead.h"
#include "support/bbs_run.h"
#include "support/locked_file_system.h"
#include "support/route_tables.h"

namespace zarpel::testing {
namespace {

// Whole runs on tables large enough to be read ahead, each beside the same
// run read on one thread: what a user sees must be the same.

constexpr std::size_t kBlock = ReadAhead::kBlock;
constexpr const char* kTablePath = "C:\\BBS\\SYSTEM\\HROUTE.SYS";
const std::string kKey = "ZZQRARE";

struct Outcome {
  int status = 0;
  std::string mailIn;
  std::string out;
  std::string err;
  int tableReads = 0;  // reads the fault layer saw, readAt apart

  bool operator==(const Outcome& other) const {
    return status == other.status && mailIn == other.mailIn && out == other.out && err == other.err;
  }
};

std::ostream& operator<<(std::ostream& os, const Outcome& o) {
  return os << "status " << o.status << ", err '" << o.err << "', mail.in of " << o.mailIn.size() << " bytes";
}

BbsSetup setupFor(std::string table, int quota, const std::string& key = kKey) {
  BbsSetup setup;
  setup.config = "QQ2BBS\r\nC:\\BBS\\SYSTEM\r\n" + std::to_string(quota) + "\r\n";
  setup.request = "SP ZARPEL < QQ4ABC\n" + key + " @ QQ1BBS\nhola\n\n/EX\n";
  setup.table = std::move(table);
  return setup;
}

// `ahead`: the table is read ahead (from any length); else on one thread.
Outcome runOnce(const BbsSetup& setup, bool ahead, const std::function<void(FakePlatform&)>& rig = {}) {
  FakePlatform fake;
  install(fake, setup);
  if (rig) rig(fake);
  LockedFileSystem files(fake.files);
  Platform platform{files,       fake.console,     fake.clock,
                    fake.breaks, kRequestPath,     kFakeTexts,
                    {},          startPlainWorker, ahead ? 1 : std::numeric_limits<std::int64_t>::max()};
  Outcome outcome;
  outcome.status = zarpel::runServer(platform);
  outcome.mailIn = mailIn(fake);
  outcome.out = fake.console.out;
  outcome.err = fake.console.err;
  for (const CallRecord& call : fake.files.log()) {
    if (call.op == FileSystemCall::Read && call.path == kTablePath) ++outcome.tableReads;
  }
  EXPECT_EQ(ReadAhead::running(), 0) << "a worker outlived the run";
  EXPECT_EQ(fake.memory.openHandles(), 0);
  return outcome;
}

void expectSame(const BbsSetup& setup, const std::function<void(FakePlatform&)>& rig = {}) {
  const Outcome alone = runOnce(setup, false, rig);
  const Outcome ahead = runOnce(setup, true, rig);
  EXPECT_EQ(ahead, alone);
  if (ahead.mailIn != alone.mailIn) {
    const auto [a, b] =
        std::mismatch(ahead.mailIn.begin(), ahead.mailIn.end(), alone.mailIn.begin(), alone.mailIn.end());
    ADD_FAILURE() << "mail.in differs from byte " << (a - ahead.mailIn.begin());
  }
}

// The key in lines `lines` long, `count` of them, one every `gap` bytes.
std::string withLongMatches(std::size_t bytes, std::size_t length, std::size_t gap) {
  std::string table = largeTable(bytes, kKey, 0);
  const std::string line = "V " + kKey + std::string(length - kKey.size() - 4, 'M') + "\r\n";
  for (std::size_t at = 4 * 1024; at + 2 * line.size() < table.size(); at += gap) plantAt(table, at, line, 0);
  return table;
}

TEST(ReadAheadRuns, TheSameRepliesAsReadingOnOneThread) {
  const std::size_t size = 3 * 1024 * 1024 + 333;
  struct Row {
    const char* what;
    BbsSetup setup;
  };
  std::vector<Row> rows;
  rows.push_back({"one line of 10,000 with the key, a part for each", setupFor(largeTable(size, kKey, 10000), 1)});
  rows.push_back({"one line of 10,000, 20 a part", setupFor(largeTable(size, kKey, 10000), 20)});
  rows.push_back({"no line with the key", setupFor(largeTable(size, kKey, 0), 20)});
  // More matches than a part may count: 9, when the store has room.
  rows.push_back({"one line of 50, 2000 a part", setupFor(largeTable(size, kKey, 50), 0)});
  rows.push_back({"ARG in every line: the store runs out", setupFor(largeTable(size, kKey, 0), 0, "ARG")});
  for (std::size_t length : {40, 61, 77, 93, 120, 200}) {
    // Long matches fill the store, the fields between them then find too
    // little room at different points.
    rows.push_back({"matches that fill the store", setupFor(withLongMatches(size, length, 12 * 1024), 0)});
  }
  {
    std::string table = largeTable(size, kKey, 10000);
    // A quoted field from a block the scan reads into a worker's block, with
    // the key inside; a NUL; a field too long for a text; an end mark late.
    plantAt(table, 3 * kBlock - 100, "V \"QQ1\r\nQQ2\r\n" + std::string(20000, 'q') + kKey + "\"\r\n", 0);
    plantAt(table, 5 * kBlock + 5000, std::string("V QQ\0" + kKey + "\r\n", 6 + kKey.size()), 0);
    rows.push_back({"a quoted field over a block's end, a NUL in a match", setupFor(table, 5)});
    std::string marked = table;
    plantAt(marked, 9 * kBlock + 300, "V QQ\x1aXYZ\r\n", 0);
    rows.push_back({"an end mark in a worker's block", setupFor(marked, 5)});
    std::string tooLong = table;
    plantAt(tooLong, 7 * kBlock + 7000, "V " + std::string(300, 'L') + "\r\n", 0);
    rows.push_back({"a field too long for a text in a worker's block", setupFor(tooLong, 5)});
  }
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    expectSame(row.setup);
  }
  // And the reader did start: the table's reads went to it.
  const BbsSetup setup = setupFor(largeTable(size, kKey, 10000), 20);
  EXPECT_LT(runOnce(setup, true).tableReads, runOnce(setup, false).tableReads);
}

// A spot of the table that cannot be read, in each block in turn: the same
// parts go in before the same failure, as on one thread.
TEST(ReadAheadRuns, AFailingReadEndsTheRunWhereItWouldOnOneThread) {
  const BbsSetup setup = setupFor(largeTable(2 * 1024 * 1024 + 99, kKey, 2000), 1);
  int runs = 0;
  for (std::size_t block = 0; block * kBlock < setup.table->size(); ++block) {
    for (std::size_t within : {std::size_t{0}, std::size_t{63}, 3 * ReadAhead::kPart + 5, kBlock - 1}) {
      const std::size_t spot = block * kBlock + within;
      if (spot >= setup.table->size()) continue;
      for (DosFault fault : {DosFault::GeneralFailure, DosFault::DriveNotReady}) {
        SCOPED_TRACE("spot " + std::to_string(spot) + " " + std::string(faultName(fault)));
        expectSame(setup, [&](FakePlatform& fake) {
          fake.files.failSpot(kTablePath, static_cast<std::int64_t>(spot), fault);
        });
        ++runs;
      }
    }
  }
  EXPECT_GT(runs, 50);
}

// A break at every step of a run that reads ahead: the run ends as the
// break, its messages whole, the worker stopped and joined, every file closed.
TEST(ReadAheadRuns, ABreakAtEveryStepStopsTheWorker) {
  const BbsSetup setup = setupFor(largeTable(2 * 1024 * 1024 + 99, kKey, 2000), 3);
  FakePlatform reference;
  const Outcome full = runOnce(setup, true, [&](FakePlatform&) {});
  int polls = 0;
  {
    FakePlatform fake;
    install(fake, setup);
    LockedFileSystem files(fake.files);
    Platform platform{files, fake.console, fake.clock, fake.breaks, kRequestPath, kFakeTexts, {}, startPlainWorker, 1};
    ASSERT_EQ(zarpel::runServer(platform), 0);
    polls = fake.breaks.polls();
  }
  const std::vector<std::string> messages = messagesOf(full.mailIn);
  std::set<std::string> allowed{"<missing>", ""};
  std::string grown;
  for (const std::string& message : messages) allowed.insert(grown += message);
  const int step = std::max(1, polls / 400);
  int runs = 0;
  for (int k = 1; k <= polls; k += step) {
    SCOPED_TRACE("break at poll " + std::to_string(k));
    const Outcome broken = runOnce(setup, true, [k](FakePlatform& fake) { fake.breaks.pressAtPoll(k); });
    ++runs;
    EXPECT_EQ(allowed.count(broken.mailIn), 1u);
    if (broken.status != 0) {
      EXPECT_EQ(broken.out, "*Break*");
      EXPECT_EQ(broken.err, "zarpel: break\n");
    } else {
      EXPECT_EQ(broken.mailIn, full.mailIn);
    }
  }
  EXPECT_GT(runs, 20);
}

}  // namespace
}  // namespace zarpel::testing
