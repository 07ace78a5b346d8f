// The contract suite's rows (support in file_system_contract.h), run here
// against the in-memory double. A few rows hold for one host only: the POSIX
// host has drive C: alone, Windows has the drives it has.

#include "platform/file_system_contract.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/memory_file_system.h"

namespace zarpel::testing {
namespace {

class MemoryEnvironment : public Environment {
 public:
  MemoryEnvironment() { files_.addDirectory(scratch()); }
  FileSystem& files() override { return files_; }
  std::string scratch() const override { return "C:\\Scratch"; }
  void makeDirectory(const std::string& dosPath) override { files_.addDirectory(dosPath); }
  void putFile(const std::string& dosPath, const std::string& bytes) override { files_.addFile(dosPath, bytes); }
  std::optional<std::string> fileBytes(const std::string& dosPath) override { return files_.contents(dosPath); }
  bool removeFile(const std::string& dosPath) override {
    if (files_.exists(dosPath)) files_.removeFile(dosPath);
    return true;
  }
  bool renameFile(const std::string& fromDosPath, const std::string& toDosPath) override {
    files_.renameFile(fromDosPath, toDosPath);
    return true;
  }
  bool replaceFile(const std::string& dosPath, const std::string& bytes) override {
    files_.replaceFile(dosPath, bytes);
    return true;
  }
  // The double has no names but the DOS paths.
  std::string shownAs(const std::string& dosPath) override { return dosUpperCased(dosPath); }

 private:
  MemoryFileSystem files_;
};

TEST_P(FileSystemContractTest, TellsAMissingFileFromAMissingDirectory) {
  env_->putFile(at("plain.txt"), "p");
  env_->makeDirectory(at("sub"));
  struct Row {
    bool create;
    const char* name;  // under the scratch directory, unless it names a drive
    Access access;
    DosFault fault;
  };
  // at() joins with a backslash, so the fourth row opens C:\Scratch\\/plain.txt: a run of mixed
  // separators counts as one. A missing last name gives FileNotFound, but a missing directory
  // before it, or a file standing where a directory should, gives PathNotFound. A directory itself
  // gives AccessDenied, even with separators behind it.
  const Row rows[] = {
      {false, "plain.txt", Access::Read, DosFault::None},
      {false, "PLAIN.TXT", Access::Read, DosFault::None},
      {false, "Plain.Txt", Access::ReadWrite, DosFault::None},
      {false, "\\/plain.txt", Access::Read, DosFault::None},
      {false, "sub//\\none.txt", Access::Read, DosFault::FileNotFound},
      {false, "/sub///", Access::Read, DosFault::AccessDenied},
      {false, "none.txt", Access::Read, DosFault::FileNotFound},
      {false, "nodir\\none.txt", Access::Read, DosFault::PathNotFound},
      {false, "plain.txt\\none.txt", Access::Read, DosFault::PathNotFound},
      {false, "sub", Access::Read, DosFault::AccessDenied},
      {false, "sub", Access::ReadWrite, DosFault::AccessDenied},
      {false, "?:\\plain.txt", Access::Read, DosFault::InvalidDrive},
      {true, "nodir\\new.txt", Access::Write, DosFault::PathNotFound},
      {true, "plain.txt\\new.txt", Access::Write, DosFault::PathNotFound},
      {true, "sub", Access::Write, DosFault::AccessDenied},
      {true, "?:\\new.txt", Access::Write, DosFault::InvalidDrive},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.create ? "create " : "open ") + row.name);
    // Only a colon at index 1 marks a name with a drive. For the other names find gives npos,
    // which is not 1, so they go under the scratch directory.
    std::string path = std::string(row.name).find(':') == 1 ? row.name : at(row.name);
    // '?' stands for a drive letter that the environment lacks, lower case in a create.
    if (path.front() == '?') {
      const char missing = env_->missingDrive();
      // With 'D' missing, the open asks for D:\plain.txt and the create for d:\new.txt. named()
      // upper-cases the path but leaves the small letter in the spelling, so a create meets both
      // forms.
      path.front() = row.create ? static_cast<char>(missing - 'A' + 'a') : missing;
    }
    // create takes no access, so the access in the create rows has no effect.
    const OpenResult result = row.create ? files_.create(named(path)) : files_.open(named(path), row.access);
    EXPECT_EQ(result.fault, row.fault);
    if (result.fault == DosFault::None) {
      EXPECT_EQ(files_.close(result.handle), DosFault::None);
    }
  }
  // Neither the ReadWrite open nor the create that used plain.txt as a directory may have touched
  // its bytes.
  EXPECT_EQ(env_->fileBytes(at("plain.txt")), "p");
}

TEST_P(FileSystemContractTest, LongNameFindsTheEntrySpelledWithoutItsPoint) {
  // The entry is stored without a point, so the path ROUTETAB.LE matches nothing here. The open
  // can succeed only by way of the spelling, the second part of the FileName.
  env_->putFile(at("routetable"), "r");
  // The name rules made ROUTETAB.LE of "routetable".
  const OpenResult opened = files_.open(FileName{dosUpperCased(at("ROUTETAB.LE")), at("routetable")}, Access::Read);
  ASSERT_EQ(opened.fault, DosFault::None);
  EXPECT_EQ(readSome(opened.handle, 4), "r");
  EXPECT_EQ(files_.close(opened.handle), DosFault::None);

  // A create that finds neither form makes the entry under the spelling, not under LONGERNA.ME.
  const OpenResult created = files_.create(FileName{dosUpperCased(at("LONGERNA.ME")), at("longername")});
  ASSERT_EQ(created.fault, DosFault::None);
  EXPECT_EQ(files_.close(created.handle), DosFault::None);
  // An empty string here means a file that exists with no bytes; an empty optional would not
  // compare equal to it.
  EXPECT_EQ(env_->fileBytes(at("longername")), "");
}

// A file missing from a folder that either of its names finds is a missing
// file (53 and the sysop's notice), not a missing path.
TEST_P(FileSystemContractTest, AFileMissingFromALongNamedFolderIsNotAMissingPath) {
  const auto missingIn = [&](const std::string& dosFolder, const std::string& spelled) {
    return files_
        .open(FileName{dosUpperCased(at(dosFolder + "\\HROUTE.SYS")), at(spelled + "\\hroute.sys")}, Access::Read)
        .fault;
  };
  EXPECT_EQ(missingIn("ROUTETAB.LES", "routetables"), DosFault::PathNotFound);
  env_->makeDirectory(at("routetables"));
  EXPECT_EQ(missingIn("ROUTETAB.LES", "routetables"), DosFault::FileNotFound);
  env_->makeDirectory(at("OTHERTAB.LES"));
  EXPECT_EQ(missingIn("OTHERTAB.LES", "othertables"), DosFault::FileNotFound);
}

TEST_P(FileSystemContractTest, TheCurrentDriveHasADirectoryAndAMissingOneNone) {
  const char drive = files_.currentDrive();
  if (env_->onlyDriveC()) {
    EXPECT_EQ(drive, 'C');
  }
  const std::optional<std::string> current = files_.currentDirectory(drive);
  // This must stop the test on failure, because the next line dereferences the optional.
  ASSERT_TRUE(current.has_value());
  // The directory comes back without its drive letter, beginning at the root's backslash.
  EXPECT_EQ(current->front(), '\\');
  EXPECT_EQ(files_.currentDirectory(env_->missingDrive()), std::nullopt);
}

TEST_P(FileSystemContractTest, ReadsToTheEndThenCountsZero) {
  env_->putFile(at("route.sys"), "hello, world\r\n");
  const FileHandle handle = opened("route.sys", Access::Read);
  EXPECT_FALSE(files_.isCharacterDevice(handle));
  // Twelve characters and the line end's two make 14. The reads below return both line end bytes
  // unchanged, so the services do no text translation.
  EXPECT_EQ(files_.length(handle).length, 14);
  EXPECT_EQ(readSome(handle, 5), "hello");
  EXPECT_EQ(readSome(handle, 5), ", wor");
  // Ten bytes are gone, so a request for five gets the last four. A short count is no fault, and
  // at the end each further read counts zero, again without a fault.
  EXPECT_EQ(readSome(handle, 5), "ld\r\n");
  EXPECT_EQ(readSome(handle, 5), "");
  EXPECT_EQ(readSome(handle, 5), "");
  EXPECT_EQ(files_.close(handle), DosFault::None);
}

TEST_P(FileSystemContractTest, EachHandleKeepsItsOwnPosition) {
  env_->putFile(at("route.sys"), "abcdef");
  const FileHandle first = opened("route.sys", Access::Read);
  const FileHandle second = opened("ROUTE.SYS", Access::Read);
  EXPECT_EQ(readSome(first, 3), "abc");
  EXPECT_EQ(readSome(second, 2), "ab");
  // The first handle goes on from 3 although the second stands at 2. It asks for nine bytes and
  // gets the three that are left.
  EXPECT_EQ(readSome(first, 9), "def");
  EXPECT_EQ(files_.close(first), DosFault::None);
  EXPECT_EQ(files_.close(second), DosFault::None);
}

// A file that another program made between a missed open and the create
// keeps what that program wrote.
TEST_P(FileSystemContractTest, CreateMakesAMissingFileAndKeepsAnExistingOne) {
  // These are 12 bytes. create neither empties the file nor moves to its end, so "abc" lands on
  // "for" and leaves "abcmer bytes".
  env_->putFile(at("old.txt"), "former bytes");
  struct Row {
    const char* name;
    std::int64_t length;
    const char* after;
  };
  for (const Row& row : {Row{"mail.in", 0, "abc"}, Row{"old.txt", 12, "abcmer bytes"}}) {
    SCOPED_TRACE(row.name);
    const OpenResult created = files_.create(named(at(row.name)));
    ASSERT_EQ(created.fault, DosFault::None);
    EXPECT_EQ(files_.length(created.handle).length, row.length);
    const CountResult wrote = files_.write(created.handle, "abc", 3);
    EXPECT_EQ(wrote.fault, DosFault::None);
    EXPECT_EQ(wrote.count, 3u);
    // Opened for reading too: the writer reads the tail through it.
    ASSERT_EQ(files_.seek(created.handle, 0), DosFault::None);
    EXPECT_EQ(readSome(created.handle, 3), "abc");
    EXPECT_EQ(files_.close(created.handle), DosFault::None);
    EXPECT_EQ(env_->fileBytes(at(row.name)), row.after);
  }
}

TEST_P(FileSystemContractTest, WritesOverExistingBytesAtThePosition) {
  env_->putFile(at("mail.in"), "0123456789");
  const FileHandle handle = opened("MAIL.IN", Access::ReadWrite);
  ASSERT_EQ(files_.seek(handle, 3), DosFault::None);
  EXPECT_EQ(files_.write(handle, "XY", 2).count, 2u);
  // Reading and writing share one position: the write at 3 covered "34" and left the position at
  // 5, where "56" begins.
  EXPECT_EQ(readSome(handle, 2), "56");
  EXPECT_EQ(files_.length(handle).length, 10);
  EXPECT_EQ(files_.close(handle), DosFault::None);
  EXPECT_EQ(env_->fileBytes(at("mail.in")), "012XY56789");
}

TEST_P(FileSystemContractTest, SeekPastTheEndExtendsOnlyAtTheNextWrite) {
  env_->putFile(at("mail.in"), "abc");
  const FileHandle handle = opened("mail.in", Access::ReadWrite);
  ASSERT_EQ(files_.seek(handle, 10), DosFault::None);
  // The seek alone changes nothing in the file; a read out there gives no bytes and no fault.
  EXPECT_EQ(files_.length(handle).length, 3);
  EXPECT_EQ(readSome(handle, 4), "");
  EXPECT_EQ(files_.write(handle, "Z", 1).count, 1u);
  // The write puts Z at offset 10, so the file grows from 3 to 11 bytes and offsets 3 to 9 become
  // seven zero bytes.
  EXPECT_EQ(files_.length(handle).length, 11);
  EXPECT_EQ(files_.close(handle), DosFault::None);
  // The length has to be given, or the string would end at the first zero byte.
  EXPECT_EQ(env_->fileBytes(at("mail.in")), std::string("abc\0\0\0\0\0\0\0Z", 11));
}

TEST_P(FileSystemContractTest, TruncateCutsAtThePosition) {
  env_->putFile(at("mail.in"), "0123456789");
  const FileHandle handle = opened("mail.in", Access::ReadWrite);
  ASSERT_EQ(files_.seek(handle, 4), DosFault::None);
  EXPECT_EQ(files_.truncate(handle), DosFault::None);
  EXPECT_EQ(files_.length(handle).length, 4);
  // The cut leaves the position at 4, now the end, so these bytes follow "0123" directly.
  EXPECT_EQ(files_.write(handle, "ab", 2).count, 2u);
  EXPECT_EQ(files_.close(handle), DosFault::None);
  EXPECT_EQ(env_->fileBytes(at("mail.in")), "0123ab");
}

TEST_P(FileSystemContractTest, ChangeByteChangesOnlyTheByteItFinds) {
  struct Row {
    const char* name;
    std::int64_t offset;
    char from;
    char to;
    bool found;
    bool changed;
    const char* after;
  };
  // The file has four bytes, so offset 3 is its last and 4 the first past the end. A byte that
  // differs or is not there is an answer, found false, and not a fault. When from equals to, the
  // call asks for the byte without altering the file, and still reports changed.
  const Row rows[] = {
      {"the mark made a line feed", 3, '\x1a', '\n', true, true, "OLD\n"},
      {"another byte there", 2, '\x1a', '\n', false, false, "OLD\x1a"},
      {"past the end: the file stays as long", 4, '\x1a', '\n', false, false, "OLD\x1a"},
      {"far past the end", 100, '\x1a', '\n', false, false, "OLD\x1a"},
      {"only asked", 3, '\x1a', '\x1a', true, true, "OLD\x1a"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Written anew for each row, since the first row alters the file.
    env_->putFile(at("mail.in"), "OLD\x1a");
    const FileHandle handle = opened("mail.in", Access::ReadWrite);
    const ChangeResult result = files_.changeByte(handle, row.offset, row.from, row.to);
    EXPECT_EQ(result.fault, DosFault::None);
    EXPECT_EQ(result.found, row.found);
    EXPECT_EQ(result.changed, row.changed);
    EXPECT_EQ(files_.length(handle).length, 4);
    // changeByte works at its own offset; the handle still reads from 0.
    EXPECT_EQ(readSome(handle, 2), "OL") << "the position stays";
    EXPECT_EQ(files_.close(handle), DosFault::None);
    EXPECT_EQ(env_->fileBytes(at("mail.in")), row.after);
  }
}

// The writer's whole round on one handle: the mark made a line feed (for
// the Windows BBS), a message appended behind what another program appended
// meanwhile, then the take-out's blanks at a position and its cut.
TEST_P(FileSystemContractTest, AppendsAtTheEndAndStillWritesAtAPosition) {
  env_->putFile(at("mail.in"), "OLD\x1a");
  const FileHandle ours = opened("mail.in", Access::ReadWrite);
  const FileHandle theirs = opened("MAIL.IN", Access::ReadWrite);
  EXPECT_TRUE(files_.changeByte(ours, 3, '\x1a', '\n').changed);
  // The other handle finds the end at 4 and moves it to 7 with its three bytes.
  const AppendResult other = files_.append(theirs, "T\r\n", 3);
  EXPECT_EQ(other.count, 3u);
  EXPECT_EQ(other.offset, 4);
  // This handle has not moved from 0, yet its bytes go to 7: append looks up the end at the time
  // of the call, so it counts what the other handle added.
  const AppendResult message = files_.append(ours, "MSG", 3);
  EXPECT_EQ(message.fault, DosFault::None);
  EXPECT_EQ(message.count, 3u);
  EXPECT_EQ(message.offset, 7);
  EXPECT_EQ(env_->fileBytes(at("mail.in")), "OLD\nT\r\nMSG");

  ASSERT_EQ(files_.seek(ours, 7), DosFault::None);
  // An append must not tie the handle to the end: after the seek, these three bytes replace "MSG"
  // and the file keeps its length of 10.
  EXPECT_EQ(files_.write(ours, "  \n", 3).count, 3u);
  EXPECT_EQ(env_->fileBytes(at("mail.in")), "OLD\nT\r\n  \n");
  // Cutting at 4 drops the other program's three bytes along with the blanks. What is left is
  // "OLD\n", whose last byte, at 3, becomes the mark again.
  ASSERT_EQ(files_.seek(ours, 4), DosFault::None);
  EXPECT_EQ(files_.truncate(ours), DosFault::None);
  EXPECT_TRUE(files_.changeByte(ours, 3, '\n', '\x1a').changed);
  EXPECT_EQ(files_.length(ours).length, 4);
  EXPECT_EQ(files_.close(theirs), DosFault::None);
  EXPECT_EQ(files_.close(ours), DosFault::None);
  EXPECT_EQ(env_->fileBytes(at("mail.in")), "OLD\x1a");
}

// What the take-out rests on: a handle keeps the file it opened, whatever
// another program does to its name meanwhile; reads, the length and the cut
// through it act on that file alone.
TEST_P(FileSystemContractTest, AHandleKeepsItsFileWhateverItsNameNowLeadsTo) {
  struct Row {
    const char* name;
    bool (*act)(Environment&, const std::string& mail, const std::string& away);
    std::optional<std::string> mailAfter;  // what "mail.in" holds afterwards
    std::optional<std::string> awayAfter;  // and "away.in"
  };
  const Row rows[] = {
      {"still there", [](Environment&, const std::string&, const std::string&) { return true; }, "OLD\r\n",
       std::nullopt},
      {"renamed away", [](Environment& e, const std::string& m, const std::string& a) { return e.renameFile(m, a); },
       std::nullopt, "OLD\r\n"},
      {"replaced", [](Environment& e, const std::string& m, const std::string&) { return e.replaceFile(m, "NEW"); },
       "NEW", std::nullopt},
      {"removed", [](Environment& e, const std::string& m, const std::string&) { return e.removeFile(m); },
       std::nullopt, std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    env_->putFile(at("mail.in"), "OLD\r\n");
    const FileHandle handle = opened("mail.in", Access::ReadWrite);
    const AppendResult appended = files_.append(handle, "MSG", 3);
    ASSERT_EQ(appended.offset, 5);
    if (row.act(*env_, at("mail.in"), at("away.in"))) {
      EXPECT_EQ(files_.length(handle).length, 8);
      ASSERT_EQ(files_.seek(handle, 5), DosFault::None);
      EXPECT_EQ(readSome(handle, 10), "MSG");
      ASSERT_EQ(files_.seek(handle, 5), DosFault::None);
      EXPECT_EQ(files_.truncate(handle), DosFault::None);
      EXPECT_EQ(files_.close(handle), DosFault::None);
      EXPECT_EQ(env_->fileBytes(at("mail.in")), row.mailAfter);
      EXPECT_EQ(env_->fileBytes(at("away.in")), row.awayAfter);
    } else {
      // The host keeps the name while the file is open: it is the same file.
      EXPECT_EQ(files_.close(handle), DosFault::None);
      EXPECT_EQ(env_->fileBytes(at("mail.in")), "OLD\r\nMSG");
    }
    env_->removeFile(at("mail.in"));
    env_->removeFile(at("away.in"));
  }
}

// The room for a message is asked for and neither the length nor the
// position moves.
TEST_P(FileSystemContractTest, ReservingKeepsTheLengthAndThePosition) {
  env_->putFile(at("mail.in"), "OLD");
  const FileHandle handle = opened("mail.in", Access::ReadWrite);
  ASSERT_EQ(files_.seek(handle, 1), DosFault::None);
  for (const std::size_t bytes : {std::size_t{0}, std::size_t{1}, std::size_t{70000}}) {
    SCOPED_TRACE(bytes);
    EXPECT_EQ(files_.reserve(handle, bytes), DosFault::None);
    EXPECT_EQ(files_.length(handle).length, 3);
  }
  EXPECT_EQ(readSome(handle, 5), "LD");
  EXPECT_EQ(files_.append(handle, "!", 1).offset, 3);
  EXPECT_EQ(files_.close(handle), DosFault::None);
  EXPECT_EQ(env_->fileBytes(at("mail.in")), "OLD!");
}

// A file is shown as its host spells it, however it was asked for; a
// missing one as written.
TEST_P(FileSystemContractTest, ShowsAFileAsItsHostSpellsIt) {
  env_->putFile(at("Mail.In"), "m");
  EXPECT_EQ(files_.displayName(named(at("MAIL.IN"))), env_->shownAs(at("Mail.In")));
  EXPECT_EQ(files_.displayName(named(at("mail.in"))), env_->shownAs(at("Mail.In")));
  EXPECT_EQ(files_.displayName(named(at("gone\\HRoute.sys"))), env_->shownAs(at("gone\\HRoute.sys")));
}

std::unique_ptr<Environment> makeMemory() { return std::make_unique<MemoryEnvironment>(); }

// nameOf supplies the last part of each test's name, as in
// Double/FileSystemContractTest.TruncateCutsAtThePosition/Memory.
INSTANTIATE_TEST_SUITE_P(Double, FileSystemContractTest, ::testing::Values(Implementation{"Memory", makeMemory}),
                         nameOf);

}  // namespace
}  // namespace zarpel::testing
