#include "support/faulty_file_system.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/memory_file_system.h"

namespace zarpel::testing {
namespace {

// Both spellings are the same here, so the log can be compared with exactly the path the test
// passed.
FileName named(const std::string& path) { return FileName{path, path}; }

class FaultyFileSystemTest : public ::testing::Test {
 protected:
  // The files go straight into the inner file system, so each test starts with no calls counted.
  // The ten distinct digits show where a later write landed.
  FaultyFileSystemTest() {
    memory_.addFile("C:\\BBS\\MAIL.IN", "0123456789");
    memory_.addFile("C:\\BBS\\HROUTE.SYS", "routes");
  }

  // Makes one call of `op` through the fault layer: opens and creates of
  // MAIL.IN stay open; the other calls use a handle of MAIL.IN opened on the
  // inner file system, so that only the call itself is counted.
  DosFault call(FileSystemCall op) {
    if (op == FileSystemCall::Open) return files_.open(named("C:\\BBS\\MAIL.IN"), Access::ReadWrite).fault;
    if (op == FileSystemCall::Create) return files_.create(named("C:\\BBS\\NEW.TXT")).fault;
    const FileHandle handle = memory_.open(named("C:\\BBS\\MAIL.IN"), Access::ReadWrite).handle;
    char byte = 'w';
    switch (op) {
      case FileSystemCall::Read: return files_.read(handle, &byte, 1).fault;
      case FileSystemCall::Write: return files_.write(handle, &byte, 1).fault;
      case FileSystemCall::Seek: return files_.seek(handle, 2);
      case FileSystemCall::Length: return files_.length(handle).fault;
      case FileSystemCall::Truncate: return files_.truncate(handle);
      default: return files_.close(handle);
    }
  }

  // Must stay declared before files_, which is built from it.
  MemoryFileSystem memory_;
  FaultyFileSystem files_{memory_};
};

constexpr FileSystemCall kAllOps[] = {FileSystemCall::Open,     FileSystemCall::Create, FileSystemCall::Read,
                                      FileSystemCall::Write,    FileSystemCall::Seek,   FileSystemCall::Length,
                                      FileSystemCall::Truncate, FileSystemCall::Close};

TEST_F(FaultyFileSystemTest, FailsOnlyTheNthCallOfTheOp) {
  for (FileSystemCall op : kAllOps) {
    SCOPED_TRACE(nameOf(op));
    files_.reset();
    files_.failCall(op, 2, DosFault::GeneralFailure);
    EXPECT_EQ(call(op), DosFault::None);
    EXPECT_EQ(call(op), DosFault::GeneralFailure);
    EXPECT_EQ(call(op), DosFault::None);
    EXPECT_EQ(files_.count(op), 3);
    EXPECT_EQ(files_.calls(), 3);
  }
}

TEST_F(FaultyFileSystemTest, FailedCallsDoNothingButAFailedCloseReleases) {
  files_.failCall(FileSystemCall::Open, 1, DosFault::SharingViolation);
  files_.failCall(FileSystemCall::Create, 1, DosFault::DirectoryFull);
  files_.failCall(FileSystemCall::Write, 1, DosFault::WriteProtected);
  files_.failCall(FileSystemCall::Truncate, 1, DosFault::WriteProtected);
  files_.failCall(FileSystemCall::Close, 1, DosFault::DriveNotReady);

  EXPECT_EQ(files_.open(named("C:\\BBS\\MAIL.IN"), Access::Read).fault, DosFault::SharingViolation);
  EXPECT_EQ(files_.create(named("C:\\BBS\\MAIL.IN")).fault, DosFault::DirectoryFull);
  EXPECT_EQ(memory_.openHandles(), 0);
  EXPECT_EQ(memory_.contents("C:\\BBS\\MAIL.IN"), "0123456789");

  const FileHandle mail = files_.open(named("C:\\BBS\\MAIL.IN"), Access::ReadWrite).handle;
  EXPECT_EQ(files_.write(mail, "abc", 3).fault, DosFault::WriteProtected);
  EXPECT_EQ(files_.truncate(mail), DosFault::WriteProtected);
  EXPECT_EQ(memory_.contents("C:\\BBS\\MAIL.IN"), "0123456789");
  EXPECT_EQ(files_.close(mail), DosFault::DriveNotReady);
  EXPECT_EQ(memory_.openHandles(), 0);
}

TEST_F(FaultyFileSystemTest, ShortWriteHandsTheInnerFileOnlyWhatItTakes) {
  // The second write passes on "ghi" and drops "jkl". The third goes on right after it, giving 6 +
  // 3 + 2 = 11 bytes. No fault is reported, so the count is the caller's only sign of a short
  // write.
  files_.shortWrite(2, 3);
  const FileHandle mail = files_.create(named("C:\\BBS\\MAIL.IN")).handle;
  const CountResult first = files_.write(mail, "abcdef", 6);
  const CountResult second = files_.write(mail, "ghijkl", 6);
  const CountResult third = files_.write(mail, "mn", 2);
  EXPECT_EQ(first.count, 6u);
  EXPECT_EQ(second.fault, DosFault::None);
  EXPECT_EQ(second.count, 3u);
  EXPECT_EQ(third.count, 2u);
  EXPECT_EQ(memory_.contents("C:\\BBS\\MAIL.IN"), "abcdefghimn");
}

TEST_F(FaultyFileSystemTest, LogsEveryCallWithItsPathAndOutcome) {
  files_.failCall(FileSystemCall::Read, 2, DosFault::GeneralFailure);
  const OpenResult mail = files_.open(named("C:\\BBS\\MAIL.IN"), Access::ReadWrite);
  char buffer[8];
  files_.read(mail.handle, buffer, 8);
  files_.read(mail.handle, buffer, 8);
  files_.seek(mail.handle, 20);
  files_.write(mail.handle, "xy", 2);
  files_.length(mail.handle);
  files_.close(mail.handle);
  files_.open(named("c:\\bbs\\NONE.TXT"), Access::Read);

  const std::string path = "C:\\BBS\\MAIL.IN";
  const FileHandle h = mail.handle;
  const std::vector<CallRecord> expected = {
      {FileSystemCall::Open, path, 0, 0, DosFault::None, h, Access::ReadWrite},
      {FileSystemCall::Read, path, 8, 8, DosFault::None, h},
      {FileSystemCall::Read, path, 8, 0, DosFault::GeneralFailure, h},
      {FileSystemCall::Seek, path, 20, 0, DosFault::None, h},
      {FileSystemCall::Write, path, 2, 2, DosFault::None, h},
      {FileSystemCall::Length, path, 0, 22, DosFault::None, h},
      {FileSystemCall::Close, path, 0, 0, DosFault::None, h},
      {FileSystemCall::Open, "c:\\bbs\\NONE.TXT", 0, 0, DosFault::FileNotFound, -1, Access::Read},
  };
  EXPECT_EQ(files_.log(), expected);
}

TEST_F(FaultyFileSystemTest, FailPathHitsThatFileInAnyCaseOnly) {
  files_.failPath(FileSystemCall::Open, "c:/bbs/hroute.sys", DosFault::AccessDenied);
  files_.failPath(FileSystemCall::Write, "C:\\bbs\\Mail.In", DosFault::WriteProtected);

  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(files_.open(named("C:\\BBS\\HROUTE.SYS"), Access::Read).fault, DosFault::AccessDenied);
  }
  const OpenResult mail = files_.open(named("C:\\BBS\\MAIL.IN"), Access::ReadWrite);
  ASSERT_EQ(mail.fault, DosFault::None);
  EXPECT_EQ(files_.write(mail.handle, "x", 1).fault, DosFault::WriteProtected);
  EXPECT_EQ(files_.seek(mail.handle, 0), DosFault::None);
  files_.close(mail.handle);
  const OpenResult created = files_.create(named("C:\\BBS\\OTHER.TXT"));
  EXPECT_EQ(files_.write(created.handle, "x", 1).fault, DosFault::None);
}

TEST_F(FaultyFileSystemTest, BeforeCallSeesEachCallAlreadyCounted) {
  std::vector<std::pair<FileSystemCall, int>> seen;
  files_.beforeCall = [&](const CallRecord& record) {
    seen.emplace_back(record.op, files_.calls());
    EXPECT_EQ(files_.log().size(), static_cast<std::size_t>(files_.calls() - 1));
  };
  const FileHandle mail = files_.open(named("C:\\BBS\\MAIL.IN"), Access::Read).handle;
  char byte = 0;
  files_.read(mail, &byte, 1);
  files_.close(mail);
  EXPECT_EQ(seen, (std::vector<std::pair<FileSystemCall, int>>{
                      {FileSystemCall::Open, 1}, {FileSystemCall::Read, 2}, {FileSystemCall::Close, 3}}));
  EXPECT_EQ(files_.calls(), 3);
}

TEST_F(FaultyFileSystemTest, FailAtCountsCallsOfEveryKind) {
  files_.failAt(3, DosFault::DriveNotReady);
  files_.shortWriteAt(5, 1);
  files_.shortWriteAt(2, 1);  // a read: nothing happens
  const FileHandle mail = files_.open(named("C:\\BBS\\MAIL.IN"), Access::ReadWrite).handle;
  char buffer[4];
  EXPECT_EQ(files_.read(mail, buffer, 4).count, 4u);
  EXPECT_EQ(files_.write(mail, "ab", 2).fault, DosFault::DriveNotReady);
  EXPECT_EQ(files_.write(mail, "cd", 2).count, 2u);
  EXPECT_EQ(files_.write(mail, "ef", 2).count, 1u);
  EXPECT_EQ(memory_.contents("C:\\BBS\\MAIL.IN"), "0123cde789");
  EXPECT_EQ(files_.count(FileSystemCall::Write), 3);
  EXPECT_EQ(files_.calls(), 5);
}

TEST_F(FaultyFileSystemTest, ResetClearsFaultsLogAndCounts) {
  files_.failCall(FileSystemCall::Open, 1, DosFault::NoHandles);
  files_.failAt(2, DosFault::NoHandles);
  files_.failPath(FileSystemCall::Open, "C:\\BBS\\MAIL.IN", DosFault::NoHandles);
  files_.shortWrite(1, 0);
  files_.open(named("C:\\BBS\\MAIL.IN"), Access::Read);
  files_.reset();
  EXPECT_TRUE(files_.log().empty());
  EXPECT_EQ(files_.calls(), 0);
  EXPECT_EQ(files_.count(FileSystemCall::Open), 0);

  const OpenResult mail = files_.open(named("C:\\BBS\\MAIL.IN"), Access::ReadWrite);
  EXPECT_EQ(mail.fault, DosFault::None);
  EXPECT_EQ(files_.write(mail.handle, "ab", 2).count, 2u);
  EXPECT_EQ(files_.calls(), 2);
}

// The sweep other tests make: count the calls of a run, then fail each in turn.
TEST_F(FaultyFileSystemTest, NoFaultAtAnyCallLeavesAHandleOpen) {
  // Each handle is closed only if its open succeeded, and a failed write does not stop the loop,
  // so both closes are reached whichever call fails.
  auto run = [&] {
    const OpenResult in = files_.open(named("C:\\BBS\\HROUTE.SYS"), Access::Read);
    const OpenResult out = files_.create(named("C:\\BBS\\COPY.TXT"));
    char buffer[4];
    while (in.fault == DosFault::None) {
      const CountResult got = files_.read(in.handle, buffer, sizeof buffer);
      if (got.fault != DosFault::None || got.count == 0) break;
      if (out.fault == DosFault::None) files_.write(out.handle, buffer, got.count);
    }
    if (in.fault == DosFault::None) files_.close(in.handle);
    if (out.fault == DosFault::None) files_.close(out.handle);
  };
  run();
  // Nine in the clean run: open, create, reads of 4, 2 and 0 bytes, two writes and two closes.
  const int total = files_.calls();
  ASSERT_EQ(memory_.contents("C:\\BBS\\COPY.TXT"), "routes");
  for (int k = 1; k <= total; ++k) {
    SCOPED_TRACE("call " + std::to_string(k));
    files_.reset();
    files_.failAt(k, DosFault::GeneralFailure);
    run();
    // Proves the fault really struck at call k, so the handle check is not passed by a run that
    // never failed.
    EXPECT_EQ(files_.log()[static_cast<std::size_t>(k - 1)].fault, DosFault::GeneralFailure);
    EXPECT_EQ(memory_.openHandles(), 0);
  }
}

}  // namespace
}  // namespace zarpel::testing
