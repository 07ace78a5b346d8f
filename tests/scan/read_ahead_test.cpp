#include "scan/read_ahead.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "scan/key_search.h"
#include "support/fake_platform.h"
#include "support/host_processor.h"
#include "support/locked_file_system.h"
#include "support/route_tables.h"

namespace zarpel::testing {
namespace {

constexpr std::size_t kBlock = ReadAhead::kBlock;
constexpr std::size_t kPart = ReadAhead::kPart;
const std::string kKey = "ZZQRARE";
constexpr const char* kTable = "C:\\T.SYS";

struct Piece {
  std::size_t begin;
  std::string bytes;
};

// Every piece the reader gives from the second block on, with where it
// began in the file.
std::vector<Piece> readAll(const std::string& table, bool pass, int* workersDuring = nullptr) {
  MemoryFileSystem memory;
  memory.addFile(kTable, table);
  FaultyFileSystem faulty(memory);
  LockedFileSystem files(faulty);
  const OpenResult opened = files.open(FileName{kTable, kTable}, Access::Read);
  EXPECT_EQ(opened.fault, DosFault::None);
  std::vector<Piece> pieces;
  {
    const KeyScout scout(kKey, KeyScout::fastest(hostProcessorFeatures()));
    ReadAhead reader(files, opened.handle, kBlock, scout, startPlainWorker);
    if (workersDuring != nullptr) *workersDuring = ReadAhead::running();
    std::vector<char> buffer(kBlock);
    for (;;) {
      const std::int64_t at = reader.offset();
      // The scan never waits for the worker; this one does, to see its marks.
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      while (!reader.marksIn() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::microseconds(100));
      }
      const CountResult got = reader.read(buffer.data(), buffer.size(), pass);
      EXPECT_EQ(got.fault, DosFault::None);
      if (got.count == 0) break;
      const auto begin = static_cast<std::size_t>(reader.offset()) - got.count;
      EXPECT_GE(begin, static_cast<std::size_t>(at));
      pieces.push_back({begin, std::string(buffer.data(), got.count)});
    }
  }
  EXPECT_EQ(ReadAhead::running(), 0);
  files.close(opened.handle);
  return pieces;
}

// What the reader passed over may only be whole lines of short fields
// without the key or a byte the skim cannot take; returns the bytes passed.
std::size_t checkPassed(const std::string& table, const std::vector<Piece>& pieces) {
  std::size_t at = kBlock;
  std::size_t passed = 0;
  auto checkGap = [&](std::size_t begin, std::size_t end) {
    if (begin == end) return;
    SCOPED_TRACE("passed over " + std::to_string(begin) + " to " + std::to_string(end));
    EXPECT_EQ(table[begin - 1], '\n');
    EXPECT_EQ(table[end - 1], '\n');
    const std::string gap = table.substr(begin, end - begin);
    EXPECT_EQ(gap.find(kKey), std::string::npos);
    EXPECT_EQ(gap.find_first_of(std::string("\"\x1a\0", 3)), std::string::npos);
    std::size_t field = 0;
    for (char c : gap) {
      field = isFieldEnd(c) ? 0 : field + 1;
      EXPECT_LE(field, ReadAhead::kLongestField);
    }
    passed += end - begin;
  };
  for (const Piece& piece : pieces) {
    EXPECT_EQ(piece.bytes, table.substr(piece.begin, piece.bytes.size()));
    checkGap(at, piece.begin);
    at = piece.begin + piece.bytes.size();
  }
  EXPECT_EQ(at, table.size());
  return passed;
}

struct Case {
  const char* what;
  std::string table;
  bool passesMuch;  // a third of the worker's blocks or more, else hardly any
};

std::vector<Case> cases() {
  const std::size_t size = 3 * 1024 * 1024 + 777;
  std::vector<Case> rows;
  rows.push_back({"the key in one line of 10,000", largeTable(size, kKey, 10000), true});
  rows.push_back({"no key at all", largeTable(size, kKey, 0), true});
  rows.push_back({"the key in one line of 80", largeTable(size, kKey, 80), false});
  {
    // Keys across the end of every part and every block: a key that begins
    // in one part and ends in the next.
    std::string table = largeTable(size, kKey, 0);
    for (std::size_t at = kPart; at + 64 < table.size(); at += kPart) plantAt(table, at, "V QQ" + kKey + ".#BA\r\n", 6);
    rows.push_back({"keys across every part's end", std::move(table), false});
  }
  {
    std::string table = largeTable(size, kKey, 0);
    for (std::size_t at = kBlock; at + 64 < table.size(); at += kBlock) {
      plantAt(table, at, "V QQ" + kKey + ".#BA\r\n", 4 + kKey.size() - 1);
    }
    rows.push_back({"keys ending on each block's first byte", std::move(table), true});
  }
  {
    std::string table = largeTable(size, kKey, 0);
    for (std::size_t at = 3 * kBlock + 3 * kPart; at + kBlock < table.size(); at += 2 * kBlock) {
      plantAt(table, at, "V \"QQ1\r\nQQ2\r\n\"\r\n", 2);
      plantAt(table, at + 5 * kPart, std::string("V QQ\0NUL\r\n", 10), 4);
      plantAt(table, at + 7 * kPart, "V " + std::string(100, 'L') + "\r\n", 50);
      plantAt(table, at + 9 * kPart, "V QQ\x1a\r\n", 4);
    }
    rows.push_back({"quotes, NULs, long fields and marks in the worker's blocks", std::move(table), true});
  }
  {
    std::string table = largeTable(size, kKey, 10000);
    std::replace(table.begin(), table.end(), '\n', '\r');
    rows.push_back({"lines ended by a lone CR", std::move(table), false});
  }
  {
    std::string table = largeTable(size, kKey, 10000);
    table.erase(std::remove(table.begin(), table.end(), '\r'), table.end());
    rows.push_back({"lines ended by a lone LF", std::move(table), true});
  }
  return rows;
}

TEST(ReadAhead, PassesOverOnlyWholeLinesWithoutTheKey) {
  for (const Case& row : cases()) {
    SCOPED_TRACE(row.what);
    int workers = 0;
    const std::vector<Piece> pieces = readAll(row.table, true, &workers);
    EXPECT_EQ(workers, 1);
    const std::size_t passed = checkPassed(row.table, pieces);
    // The worker has every other block after the first three.
    const std::size_t workersBytes = (row.table.size() - kBlock) / 2;
    if (row.passesMuch) {
      EXPECT_GT(passed, workersBytes / 3);
    } else {
      EXPECT_LT(passed, workersBytes / 10);
    }
  }
}

TEST(ReadAhead, ReadsEveryByteWhereNothingMayBePassed) {
  for (const Case& row : cases()) {
    SCOPED_TRACE(row.what);
    std::string all;
    for (const Piece& piece : readAll(row.table, false)) all += piece.bytes;
    EXPECT_EQ(all, row.table.substr(kBlock));
  }
}

// A worker's block it cannot read is the scan's to read: the failure comes
// when the scan gets there, and not before.
TEST(ReadAhead, AFailingReadComesWhenTheScanGetsThere) {
  const std::string table = largeTable(3 * 1024 * 1024, kKey, 10000);
  for (const std::size_t spot : {kBlock + 10, 2 * kBlock + 5 * kPart, 3 * kBlock + kBlock - 1, 6 * kBlock}) {
    SCOPED_TRACE("spot at " + std::to_string(spot));
    MemoryFileSystem memory;
    memory.addFile(kTable, table);
    FaultyFileSystem faulty(memory);
    faulty.failSpot(kTable, static_cast<std::int64_t>(spot), DosFault::GeneralFailure);
    LockedFileSystem files(faulty);
    const OpenResult opened = files.open(FileName{kTable, kTable}, Access::Read);
    const KeyScout scout(kKey, KeyScout::fastest(hostProcessorFeatures()));
    ReadAhead reader(files, opened.handle, kBlock, scout, startPlainWorker);
    std::vector<char> buffer(kBlock);
    std::size_t before = kBlock;
    for (;;) {
      const CountResult got = reader.read(buffer.data(), buffer.size(), true);
      if (got.fault != DosFault::None) {
        EXPECT_EQ(got.fault, DosFault::GeneralFailure);
        break;
      }
      ASSERT_NE(got.count, 0u) << "the end came before the failure";
      before = static_cast<std::size_t>(reader.offset());
    }
    // Everything in front of the block that holds the spot was given.
    EXPECT_EQ(before, spot / kBlock * kBlock);
  }
}

}  // namespace
}  // namespace zarpel::testing
