/*
 * Checks the in-memory file system from two sides: the file services a program would call, and the
 * helpers with which a test sets up and inspects the same state. A test fills a MemoryFileSystem
 * of its own with files or devices, opens them by name and works through the handles. It then asks
 * helpers such as contents, openHandles or rawModeSets what came of it. Writes show in contents at
 * once, without a close, and handles left open go away with the object.
 */
#include "support/memory_file_system.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zarpel::testing {
namespace {

// The lookup rules both file systems share are in file_system_contract_test.cpp;
// these are the double's own: attributes, devices, a full disk, its helpers.

FileName named(const std::string& path) { return FileName{path, path}; }

// Reads from the handle's position in pieces of at most four bytes. Only a count of zero ends the
// loop, because a short piece does not yet prove the end. The handle is left open, at the end of
// the file.
std::string readAll(FileSystem& files, FileHandle handle) {
  std::string bytes;
  char buffer[4];
  for (;;) {
    const CountResult got = files.read(handle, buffer, sizeof buffer);
    EXPECT_EQ(got.fault, DosFault::None);
    if (got.count == 0) return bytes;
    bytes.append(buffer, got.count);
  }
}

// Turns a row's word into the call it stands for. A word other than "create", "Read" or
// "ReadWrite" opens for writing.
OpenResult openBy(FileSystem& files, const std::string& call, const FileName& name) {
  if (call == "create") return files.create(name);
  return files.open(name, call == "Read" ? Access::Read : call == "ReadWrite" ? Access::ReadWrite : Access::Write);
}

TEST(MemoryFileSystemTest, AttributesDecideWhichOpensSucceed) {
  struct Row {
    const char* attribute;  // "plain", "read-only", "write-only"
    const char* call;       // an access to open for, or "create"
    DosFault fault;
    const char* contentsAfter;
  };
  // Read-only refuses each call that could write, and write-only each call that could read. create
  // gives a handle for both, so either attribute refuses it. Opening for Write does not empty the
  // file, hence "data" in the rows that succeed too.
  const Row rows[] = {
      {"plain", "Read", DosFault::None, "data"},
      {"plain", "ReadWrite", DosFault::None, "data"},
      {"plain", "Write", DosFault::None, "data"},
      {"plain", "create", DosFault::None, "data"},
      {"read-only", "Read", DosFault::None, "data"},
      {"read-only", "ReadWrite", DosFault::AccessDenied, "data"},
      {"read-only", "Write", DosFault::AccessDenied, "data"},
      {"read-only", "create", DosFault::AccessDenied, "data"},
      {"write-only", "Read", DosFault::AccessDenied, "data"},
      {"write-only", "ReadWrite", DosFault::AccessDenied, "data"},
      {"write-only", "Write", DosFault::None, "data"},
      {"write-only", "create", DosFault::AccessDenied, "data"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.attribute) + " file, " + row.call);
    MemoryFileSystem files;
    files.addFile("C:\\BBS\\MAIL.IN", "data");
    // The small letters show that the attribute helpers find a file regardless of case.
    if (std::string(row.attribute) == "read-only") files.setReadOnly("c:\\bbs\\mail.in");
    if (std::string(row.attribute) == "write-only") files.setWriteOnly("C:\\BBS\\MAIL.IN");
    const OpenResult opened = openBy(files, row.call, named("C:\\BBS\\MAIL.IN"));
    EXPECT_EQ(opened.fault, row.fault);
    // A refused open must not leave a handle behind in the count.
    EXPECT_EQ(files.openHandles(), row.fault == DosFault::None ? 1 : 0);
    EXPECT_EQ(files.contents("C:\\BBS\\MAIL.IN"), row.contentsAfter);
  }
}

TEST(MemoryFileSystemTest, RefusesCallsTheHandleDoesNotAllow) {
  MemoryFileSystem files;
  files.addFile("C:\\A.TXT", "abc");
  const FileHandle reading = files.open(named("C:\\A.TXT"), Access::Read).handle;
  const FileHandle writing = files.open(named("C:\\A.TXT"), Access::Write).handle;
  // Opened for both reading and writing, so the refusals below can come only from its being closed
  // and not from its access.
  const FileHandle closed = files.open(named("C:\\A.TXT"), Access::ReadWrite).handle;
  ASSERT_EQ(files.close(closed), DosFault::None);
  char byte = 'x';

  // AccessDenied is for a live handle that lacks the access; Refused is for a closed handle or an
  // impossible position, such as -1.
  EXPECT_EQ(files.write(reading, &byte, 1).fault, DosFault::AccessDenied);
  EXPECT_EQ(files.truncate(reading), DosFault::AccessDenied);
  EXPECT_EQ(files.read(writing, &byte, 1).fault, DosFault::AccessDenied);
  EXPECT_EQ(files.seek(reading, -1), DosFault::Refused);
  // A closed handle is never given out again, so every use of it is caught.
  EXPECT_EQ(files.read(closed, &byte, 1).fault, DosFault::Refused);
  EXPECT_EQ(files.write(closed, &byte, 1).fault, DosFault::Refused);
  EXPECT_EQ(files.seek(closed, 0), DosFault::Refused);
  EXPECT_EQ(files.length(closed).fault, DosFault::Refused);
  EXPECT_EQ(files.truncate(closed), DosFault::Refused);
  EXPECT_EQ(files.close(closed), DosFault::Refused);
  // This call has no fault to return, so a closed handle simply counts as no device.
  EXPECT_FALSE(files.isCharacterDevice(closed));
  EXPECT_EQ(files.contents("C:\\A.TXT"), "abc");
  EXPECT_EQ(files.openHandles(), 2);
}

TEST(MemoryFileSystemTest, FullDiskTakesOnlyWhatFitsWithoutAFault) {
  MemoryFileSystem files;
  files.addFile("C:\\BBS\\HROUTE.SYS", "1234");
  files.addFile("C:\\BBS\\MAIL.IN", "ab");
  // The limit covers all files together: 4 and 2 bytes are in use, which leaves 4 of the 10.
  files.setCapacity(10);
  const FileHandle mail = files.open(named("C:\\BBS\\MAIL.IN"), Access::ReadWrite).handle;

  // Bytes over the file's own take no room; growth takes the 4 left.
  EXPECT_EQ(files.write(mail, "XYcdefgh", 8).count, 6u);
  EXPECT_EQ(files.contents("C:\\BBS\\MAIL.IN"), "XYcdef");
  const CountResult full = files.write(mail, "i", 1);
  EXPECT_EQ(full.fault, DosFault::None);
  EXPECT_EQ(full.count, 0u);
  // A gap after a seek past the end needs room too: nothing fits at 7.
  ASSERT_EQ(files.seek(mail, 7), DosFault::None);
  // Reaching offset 7 would take a byte of gap and then the "j". Nothing is written, not even the
  // gap, so the file keeps its six bytes.
  EXPECT_EQ(files.write(mail, "j", 1).count, 0u);
  EXPECT_EQ(files.contents("C:\\BBS\\MAIL.IN"), "XYcdef");
  EXPECT_EQ(files.bytesUsed(), 10u);

  // Cutting at 2 frees four bytes. The write at 4 first spends two of them on the gap at 2 and 3,
  // so only "kl" of the six bytes fits.
  ASSERT_EQ(files.seek(mail, 2), DosFault::None);
  ASSERT_EQ(files.truncate(mail), DosFault::None);
  ASSERT_EQ(files.seek(mail, 4), DosFault::None);
  EXPECT_EQ(files.write(mail, "klmnop", 6).count, 2u);
  EXPECT_EQ(files.contents("C:\\BBS\\MAIL.IN"), std::string("XY\0\0kl", 6));
}

TEST(MemoryFileSystemTest, CharacterDeviceGivesItsInputAndKeepsRawModeWhileOpen) {
  MemoryFileSystem files;
  files.addCharacterDevice("C:\\DEV\\TTY", "AB\r\nC");
  files.addFile("C:\\DEV\\PLAIN", "x");
  const FileHandle device = files.open(named("C:\\DEV\\TTY"), Access::Read).handle;
  const FileHandle plain = files.open(named("C:\\DEV\\PLAIN"), Access::Read).handle;
  EXPECT_TRUE(files.isCharacterDevice(device));
  EXPECT_FALSE(files.isCharacterDevice(plain));

  files.setRawMode(device);
  // Raw mode belongs to devices: on a plain file the call does nothing, and rawModeSets below does
  // not count it.
  files.setRawMode(plain);
  EXPECT_TRUE(files.rawMode(device));
  EXPECT_TRUE(files.inRawMode("c:\\dev\\tty"));
  EXPECT_FALSE(files.rawMode(plain));

  std::vector<std::string> reads;
  // The device holds five bytes and hands them out like a file: one, two, then the two left of ten
  // asked for, then none.
  for (std::size_t size : {1u, 2u, 10u, 10u}) {
    char buffer[10];
    const CountResult got = files.read(device, buffer, size);
    EXPECT_EQ(got.fault, DosFault::None);
    // The buffer has no closing zero, so the count has to set the string's length.
    reads.emplace_back(buffer, got.count);
  }
  EXPECT_EQ(reads, (std::vector<std::string>{"A", "B\r", "\nC", ""}));
  EXPECT_EQ(files.write(device, "out", 3).count, 3u);
  // The device takes the output, but has no length to show for it.
  EXPECT_EQ(files.length(device).length, 0);

  // Closing the handle ends raw mode, while the number of times it was set stays known afterwards.
  ASSERT_EQ(files.close(device), DosFault::None);
  EXPECT_FALSE(files.inRawMode("C:\\DEV\\TTY"));
  EXPECT_EQ(files.rawModeSets("C:\\DEV\\TTY"), 1);
  EXPECT_EQ(files.rawModeSets("C:\\DEV\\PLAIN"), 0);
}

TEST(MemoryFileSystemTest, CurrentDirectoryIsTheOneSetAndHelpersStartThere) {
  MemoryFileSystem files;
  EXPECT_EQ(files.currentDrive(), 'C');
  EXPECT_EQ(files.currentDirectory('C'), "\\");

  // Either separator is taken and the last one dropped. The directory is made as well, and keeps
  // the case it was written in, though lookups ignore case.
  files.setCurrentDirectory("C:\\BBS/Data\\");
  EXPECT_EQ(files.currentDirectory('C'), "\\BBS\\Data");
  EXPECT_EQ(files.currentDirectory('D'), std::nullopt);
  EXPECT_TRUE(files.isDirectory("C:\\BBS\\DATA"));

  files.addFile("mail.in", "m");
  // A leading backslash starts at the drive's root; the name before it, without one, went into the
  // current directory.
  files.addFile("\\ROOT.TXT", "r");
  EXPECT_EQ(files.contents("C:\\BBS\\DATA\\MAIL.IN"), "m");
  EXPECT_EQ(files.contents("c:\\root.txt"), "r");
  // A relative name given to the file services starts there as well.
  const OpenResult opened = files.open(named("MAIL.IN"), Access::Read);
  ASSERT_EQ(opened.fault, DosFault::None);
  EXPECT_EQ(readAll(files, opened.handle), "m");

  EXPECT_TRUE(files.exists("C:\\BBS"));
  EXPECT_FALSE(files.exists("C:\\BBS\\NONE"));
  // A directory exists but has no contents, so the optional is empty.
  EXPECT_EQ(files.contents("C:\\BBS"), std::nullopt);
  // The helpers throw on a path that cannot be made, here one on a missing drive and one with a
  // file as its directory, so a mistake in a test's setup shows at once.
  EXPECT_THROW(files.addFile("D:\\X.TXT", ""), std::invalid_argument);
  EXPECT_THROW(files.addFile("C:\\ROOT.TXT\\X.TXT", ""), std::invalid_argument);
}

TEST(MemoryFileSystemTest, LongNameFindsTheEntrySpelledWithoutItsPoint) {
  MemoryFileSystem files;
  files.addFile("C:\\DATA\\routetable", "r");
  // The name rules made ROUTETAB.LE of what the caller wrote.
  const FileName longName{"C:\\DATA\\ROUTETAB.LE", "C:\\data\\routetable"};
  const OpenResult opened = files.open(longName, Access::Read);
  ASSERT_EQ(opened.fault, DosFault::None);
  EXPECT_EQ(readAll(files, opened.handle), "r");
  EXPECT_EQ(files.open(FileName{"C:\\DATA\\ROUTETAB.LE", ""}, Access::Read).fault, DosFault::FileNotFound);

  // Created as spelled, so the host's name has no point either.
  ASSERT_EQ(files.create(FileName{"C:\\DATA\\NEWTABLE.SYS", "C:\\DATA\\newtable.sys"}).fault, DosFault::None);
  ASSERT_EQ(files.create(FileName{"C:\\DATA\\LONGERNA.ME", "C:\\data\\longername"}).fault, DosFault::None);
  EXPECT_TRUE(files.exists("C:\\DATA\\NEWTABLE.SYS"));
  // The entry bears the spelled name, so the shortened form does not find it afterwards.
  EXPECT_TRUE(files.exists("C:\\DATA\\LONGERNAME"));
  EXPECT_FALSE(files.exists("C:\\DATA\\LONGERNA.ME"));
}

}  // namespace
}  // namespace zarpel::testing
