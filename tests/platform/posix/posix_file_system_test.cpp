#include "platform/posix/posix_file_system.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "platform/dos_path.h"

namespace zarpel {
namespace {

namespace fs = std::filesystem;

// Swaps the separators only: "/tmp/x" becomes "\tmp\x". Letter case stays and no drive is added,
// so callers that need "C:" put it in front.
std::string dosForm(std::string hostPath) {
  std::replace(hostPath.begin(), hostPath.end(), '/', '\\');
  return hostPath;
}

// Each test works in a fresh directory, which is also the working directory.
class PosixFileSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Taken before the directory changes, because TearDown must have somewhere to return to.
    former_ = fs::current_path();
    std::string pattern = (fs::temp_directory_path() / "zarpel-posix-XXXXXX").string();
    // mkdtemp writes the real name over the X's in place, so the pattern has to be a writable
    // string and is the directory's path afterwards.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    fs::current_path(pattern);
    // Asked of the host instead of copied from the pattern: if the temporary directory is reached
    // through a symbolic link, the two spellings differ, and currentDirectory is compared with
    // this one.
    root_ = fs::current_path();
  }

  void TearDown() override {
    // The process must step out first, or it would be left with a removed working directory.
    fs::current_path(former_);
    fs::remove_all(root_);
  }

  // `path` as the name rules make it, `spelling` as the caller wrote it, both
  // below `dir` ("" for none) of the test's directory.
  FileName named(const std::string& dir, const std::string& path, const std::string& spelling) const {
    // With a root of /tmp/z and "case0" as `dir`, this is "\tmp\z\case0\".
    const std::string base = dosForm(root_.string()) + "\\" + (dir.empty() ? "" : dir + "\\");
    // Only the base is upper-cased here, so `path` must arrive in capitals already. The spelling
    // keeps the host's own letter case for the base, which leaves the part below it as the only
    // thing a row varies.
    return FileName{"C:" + dosUpperCased(base) + path, "C:" + base + spelling};
  }

  // Files hold their own names; a name ending in '/' is a directory.
  void make(const fs::path& dir, const std::vector<std::string>& entries) const {
    // Made even when there are no entries, since a create row may start from an empty directory.
    fs::create_directories(dir);
    for (const std::string& entry : entries) {
      // An entry must not be the empty string, as back() needs a last character.
      if (entry.back() == '/') {
        fs::create_directories(dir / entry);
      } else {
        // Lets "Bbs/System/hroute.sys" stand alone in a row without its directories being listed
        // first.
        fs::create_directories((dir / entry).parent_path());
        // The contents are the whole entry as given, directories included, so bytes read later
        // identify the file. The temporary stream closes at the end of the statement, before any
        // lookup starts.
        std::ofstream(dir / entry, std::ios::binary) << entry;
      }
    }
  }

  // Every entry below `dir`: "name/" for a directory, "name=bytes" for a file.
  static std::vector<std::string> listing(const fs::path& dir) {
    std::vector<std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
      const std::string name = fs::relative(entry.path(), dir).generic_string();
      if (entry.is_directory()) {
        entries.push_back(name + "/");
      } else {
        std::ifstream in(entry.path(), std::ios::binary);
        entries.push_back(name + "=" + std::string(std::istreambuf_iterator<char>(in), {}));
      }
    }
    // The host gives entries in no fixed order. Sorting is by byte, so expected lists must put
    // "MAIL.IN=..." before "mail.in=..." and "Bbs/" before "Bbs/mail.in=new".
    std::sort(entries.begin(), entries.end());
    return entries;
  }

  std::string readAll(FileHandle handle) {
    std::string bytes;
    char block[64];
    // Goes on until a count of 0, so a file longer than the block, or a short read, still comes
    // back whole.
    for (CountResult got; (got = files_.read(handle, block, sizeof block)).count > 0;) {
      EXPECT_EQ(got.fault, DosFault::None);
      bytes.append(block, got.count);
    }
    return bytes;
  }

  PosixFileSystem files_;
  fs::path former_;
  fs::path root_;
};

// The contract suite covers the drive; this is the host's own spelling.
TEST_F(PosixFileSystemTest, TheCurrentDirectoryIsTheWorkingDirectory) {
  // The answer has no "C:" in front and keeps the host's letter case; the drive letter itself may
  // be given in either case.
  EXPECT_EQ(files_.currentDirectory('C'), dosForm(root_.string()));
  EXPECT_EQ(files_.currentDirectory('c'), dosForm(root_.string()));
}

// The rows fix an order of preference: the caller's spelling, then the first match in byte order,
// so "MaIL.in" beats "Mail.in" because 'I' sorts before 'i'. A long name such as "abcdefghij" has
// the path "ABCDEFGH.IJ", whose point the name rules put in, so entries with and without it both
// answer. A point in the spelling itself is not dropped.
TEST_F(PosixFileSystemTest, OpenFindsTheEntryTheNameMeans) {
  struct Case {
    const char* label;
    std::vector<std::string> entries;
    std::string path;
    std::string spelling;
    DosFault fault;
    std::string opened;  // the entry whose bytes are read
  };
  // One row a line, as a table reads best.
  // clang-format off
  const std::vector<Case> cases = {
      {"exact spelling", {"mail.in"}, "MAIL.IN", "mail.in", DosFault::None, "mail.in"},
      {"another letter case", {"Mail.In"}, "MAIL.IN", "mail.in", DosFault::None, "Mail.In"},
      {"the spelling decides", {"MAIL.IN", "Mail.in"}, "MAIL.IN", "Mail.in", DosFault::None, "Mail.in"},
      {"the spelling decides, upper", {"Mail.in", "MAIL.IN"}, "MAIL.IN", "MAIL.IN", DosFault::None, "MAIL.IN"},
      {"else the first in byte order", {"mAIL.in", "Mail.in", "MaIL.in"}, "MAIL.IN", "mail.in", DosFault::None,
       "MaIL.in"},
      {"long name without its point", {"abcdefghij"}, "ABCDEFGH.IJ", "abcdefghij", DosFault::None, "abcdefghij"},
      {"long name with its point", {"ABCDEFGH.IJ"}, "ABCDEFGH.IJ", "abcdefghij", DosFault::None, "ABCDEFGH.IJ"},
      {"long name in another case", {"AbcdefghiJ"}, "ABCDEFGH.IJ", "abcdefghij", DosFault::None, "AbcdefghiJ"},
      {"long name, both present", {"ABCDEFGH.IJ", "abcdefghij"}, "ABCDEFGH.IJ", "abcdefghij", DosFault::None,
       "abcdefghij"},
      {"long name written upper, both present", {"abcdefghij", "ABCDEFGH.IJ"}, "ABCDEFGH.IJ", "ABCDEFGHIJ",
       DosFault::None, "ABCDEFGH.IJ"},
      {"a point the caller wrote is no inserted one", {"abcdefghij"}, "ABCDEFGH.IJ", "abcdefgh.ij",
       DosFault::FileNotFound, ""},
      {"directories in another case", {"Bbs/System/hroute.sys"}, "BBS\\SYSTEM\\HROUTE.SYS",
       "bbs\\system\\hroute.sys", DosFault::None, "Bbs/System/hroute.sys"},
      {"doubled separators", {"bbs/hroute.sys"}, "BBS\\\\/HROUTE.SYS", "bbs\\\\/hroute.sys", DosFault::None,
       "bbs/hroute.sys"},
      {"doubled separators, another case", {"bbs/hroute.sys"}, "BBS//HROUTE.SYS", "BBS//HROUTE.SYS",
       DosFault::None, "bbs/hroute.sys"},
      {"missing file, directory in another case", {"Bbs/"}, "BBS\\MAIL.IN", "bbs\\mail.in",
       DosFault::FileNotFound, ""},
      {"a file as a directory, another case", {"Bbs"}, "BBS\\MAIL.IN", "bbs\\mail.in", DosFault::PathNotFound,
       ""},
  };
  // clang-format on
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& row = cases[i];
    SCOPED_TRACE(row.label);
    // The row's index keeps the directories apart: two rows may hold entries that differ only in
    // case and would otherwise both match.
    const std::string dir = "case" + std::to_string(i);
    make(root_ / dir, row.entries);
    const OpenResult opened = files_.open(named(dir, row.path, row.spelling), Access::Read);
    EXPECT_EQ(opened.fault, row.fault);
    if (opened.fault != DosFault::None) {
      // A failed open gives no handle to read or close, so the row ends here.
      EXPECT_EQ(opened.handle, -1);
      continue;
    }
    // make() stored each file's name as its contents, so this compares the entry reached and not
    // just the success of the open.
    EXPECT_EQ(readAll(opened.handle), row.opened);
    EXPECT_EQ(files_.close(opened.handle), DosFault::None);
  }
}

// An entry that answers to the name is used and kept as it is, so the bytes
// after the "new" written at its start tell which one it was.
TEST_F(PosixFileSystemTest, CreateSpellsAsWrittenUnlessAnEntryAnswers) {
  struct Case {
    const char* label;
    std::vector<std::string> entries;
    std::string path;
    std::string spelling;
    DosFault fault;
    // In "MAIL.IN=newL.IN" the three bytes written replace "MAI" and the other four remain, which
    // shows that create does not cut an existing file short.
    std::vector<std::string> after;  // once "new" is written through the handle
  };
  // One row a line, as a table reads best.
  // clang-format off
  const std::vector<Case> cases = {
      {"spelled as written", {}, "MAIL.IN", "mail.in", DosFault::None, {"mail.in=new"}},
      {"an entry in another case", {"MAIL.IN"}, "MAIL.IN", "mail.in", DosFault::None, {"MAIL.IN=newL.IN"}},
      {"the spelled one among several", {"MAIL.IN", "mail.in"}, "MAIL.IN", "mail.in", DosFault::None,
       {"MAIL.IN=MAIL.IN", "mail.in=newl.in"}},
      {"long name spelled as written", {}, "ABCDEFGH.IJ", "abcdefghij", DosFault::None, {"abcdefghij=new"}},
      {"long name found with its point", {"ABCDEFGH.IJ"}, "ABCDEFGH.IJ", "abcdefghij", DosFault::None,
       {"ABCDEFGH.IJ=newDEFGH.IJ"}},
      {"in a directory of another case", {"Bbs/"}, "BBS\\MAIL.IN", "bbs\\mail.in", DosFault::None,
       {"Bbs/", "Bbs/mail.in=new"}},
      {"in a missing directory below one of another case", {"Bbs/"}, "BBS\\SUB\\MAIL.IN", "bbs\\sub\\mail.in",
       DosFault::PathNotFound, {"Bbs/"}},
      {"below a file of another case", {"Bbs"}, "BBS\\MAIL.IN", "bbs\\mail.in", DosFault::PathNotFound,
       {"Bbs=Bbs"}},
  };
  // clang-format on
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& row = cases[i];
    SCOPED_TRACE(row.label);
    const std::string dir = "case" + std::to_string(i);
    make(root_ / dir, row.entries);
    const OpenResult created = files_.create(named(dir, row.path, row.spelling));
    EXPECT_EQ(created.fault, row.fault);
    if (created.fault == DosFault::None) {
      EXPECT_EQ(files_.write(created.handle, "new", 3).count, 3u);
      EXPECT_EQ(files_.close(created.handle), DosFault::None);
    }
    // Compared for failed rows too: a create that ends in PathNotFound must not have made the
    // missing directory or a stray file.
    EXPECT_EQ(listing(root_ / dir), row.after);
  }
}

// A listing the host cannot finish is no listing of what is there: the open
// or create fails with that failure, and "mail.in" is not made beside
// "MAIL.IN" (seen on armhf, whose 32-bit directory reads fail with EOVERFLOW).
TEST_F(PosixFileSystemTest, ADirectoryThatCannotBeListedFailsTheLookup) {
  struct Case {
    const char* label;
    std::vector<std::string> entries;
    bool create;
    std::string path;
    std::string spelling;
    // An errno value, handed back by the listing function in place of any names.
    int error;  // of every listing
    DosFault fault;
    std::vector<std::string> after;
  };
  // One row a line, as a table reads best.
  // clang-format off
  const std::vector<Case> cases = {
      {"open, EOVERFLOW", {"MAIL.IN"}, false, "MAIL.IN", "mail.in", EOVERFLOW, DosFault::AccessDenied, {"MAIL.IN=MAIL.IN"}},
      {"open, EIO", {"MAIL.IN"}, false, "MAIL.IN", "mail.in", EIO, DosFault::GeneralFailure, {"MAIL.IN=MAIL.IN"}},
      {"open, EACCES", {"MAIL.IN"}, false, "MAIL.IN", "mail.in", EACCES, DosFault::AccessDenied, {"MAIL.IN=MAIL.IN"}},
      {"open below a directory", {"Bbs/mail.in"}, false, "BBS\\MAIL.IN", "bbs\\mail.in", EIO, DosFault::GeneralFailure,
       {"Bbs/", "Bbs/mail.in=Bbs/mail.in"}},
      {"create, EOVERFLOW", {"MAIL.IN"}, true, "MAIL.IN", "mail.in", EOVERFLOW, DosFault::AccessDenied, {"MAIL.IN=MAIL.IN"}},
      {"create, EIO", {"MAIL.IN"}, true, "MAIL.IN", "mail.in", EIO, DosFault::GeneralFailure, {"MAIL.IN=MAIL.IN"}},
      {"create below a directory", {"Bbs/"}, true, "BBS\\MAIL.IN", "bbs\\mail.in", EOVERFLOW, DosFault::AccessDenied,
       {"Bbs/"}},
      {"the exact spelling needs no listing", {"mail.in"}, false, "MAIL.IN", "mail.in", EIO, DosFault::None,
       {"mail.in=mail.in"}},
  };
  // clang-format on
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& row = cases[i];
    SCOPED_TRACE(row.label);
    const std::string dir = "case" + std::to_string(i);
    make(root_ / dir, row.entries);
    // This instance replaces the fixture's files_ for the row. Its listing function never calls
    // the visitor, so a lookup that needs a listing sees the error and no entries. The captured
    // `row` outlives it, as both belong to the same turn of the loop.
    PosixFileSystem files(
        [&row](const std::string&, const std::function<bool(std::string_view)>&) { return row.error; });
    const FileName name = named(dir, row.path, row.spelling);
    // In the rows below a directory, "bbs" does not match "Bbs", so the lookup already needs a
    // listing there and fails before it reaches the file name. The exact spelling succeeds
    // although its listing would fail with EIO.
    const OpenResult opened = row.create ? files.create(name) : files.open(name, Access::Read);
    EXPECT_EQ(opened.fault, row.fault);
    if (opened.fault == DosFault::None) {
      EXPECT_EQ(files.close(opened.handle), DosFault::None);
    } else {
      EXPECT_EQ(opened.handle, -1);
    }
    // For the create rows this is the main check: a second entry here would mean that the failed
    // listing had been taken for an empty directory.
    EXPECT_EQ(listing(root_ / dir), row.after);
  }
}

// The host's own listing gives every entry, and errno's failure for a
// directory it cannot open.
TEST_F(PosixFileSystemTest, TheHostsListingGivesEveryEntryOrItsFailure) {
  make(root_ / "dir", {"a", "B", "c/"});
  std::vector<std::string> names;
  // The result is 0 for success or the errno value itself, unlike the file system's own methods,
  // which answer with a DosFault.
  EXPECT_EQ(listDirectory((root_ / "dir").string(),
                          [&names](std::string_view name) {
                            names.emplace_back(name);
                            return true;
                          }),
            0);
  std::sort(names.begin(), names.end());
  // Names come bare, so the directory is "c" without a slash, and "." and ".." are passed on as
  // well. Byte order puts the points first and 'B' before 'a'.
  EXPECT_EQ(names, (std::vector<std::string>{".", "..", "B", "a", "c"}));
  EXPECT_EQ(listDirectory((root_ / "missing").string(), [](std::string_view) { return true; }), ENOENT);
  EXPECT_EQ(listDirectory((root_ / "dir" / "a").string(), [](std::string_view) { return true; }), ENOTDIR);
}

TEST_F(PosixFileSystemTest, AHandleRefusesWhatItWasNotOpenedFor) {
  make(root_, {"data.txt"});
  const FileName name = named("", "DATA.TXT", "data.txt");
  char byte = 0;
  const OpenResult reading = files_.open(name, Access::Read);
  ASSERT_EQ(reading.fault, DosFault::None);
  // The file itself could be written; it is the access asked for at open that rules this out.
  EXPECT_EQ(files_.write(reading.handle, "x", 1).fault, DosFault::Refused);
  EXPECT_EQ(files_.close(reading.handle), DosFault::None);
  const OpenResult writing = files_.open(name, Access::Write);
  ASSERT_EQ(writing.fault, DosFault::None);
  EXPECT_EQ(files_.read(writing.handle, &byte, 1).fault, DosFault::Refused);
  EXPECT_EQ(files_.close(writing.handle), DosFault::None);
  // The first close used the handle up, so a repeat is reported as Refused and not quietly
  // accepted.
  EXPECT_EQ(files_.close(writing.handle), DosFault::Refused);
  // Opening for Write must leave the contents alone, and the refused write must not have reached
  // them.
  EXPECT_EQ(listing(root_), std::vector<std::string>{"data.txt=data.txt"});
}

TEST_F(PosixFileSystemTest, AFullMediumTakesFewerBytesWithoutAFault) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  // An absolute name outside the test's directory, so it is built by hand instead of with named().
  const OpenResult full = files_.open(FileName{"C:\\DEV\\FULL", "C:\\dev\\full"}, Access::Write);
  ASSERT_EQ(full.fault, DosFault::None);
  EXPECT_TRUE(files_.isCharacterDevice(full.handle));
  // /dev/full fails writes with ENOSPC. That arrives as a count of 0 out of 3 with no fault, so a
  // caller has to compare counts to notice a full medium.
  const CountResult wrote = files_.write(full.handle, "abc", 3);
  EXPECT_EQ(wrote.fault, DosFault::None);
  EXPECT_EQ(wrote.count, 0u);
  EXPECT_EQ(files_.close(full.handle), DosFault::None);
}

// What goes into a FIFO or a socket reaches no file: neither is opened to
// write, nor created over; a FIFO still opens to read (a route table fed
// as the server reads it).
TEST_F(PosixFileSystemTest, AFifoOrASocketIsNoFileToWrite) {
  ASSERT_EQ(::mkfifo("pipe.in", 0600), 0);
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socketPath = (root_ / "sock.in").string();
  ASSERT_LT(socketPath.size(), sizeof(address.sun_path));
  std::copy(socketPath.begin(), socketPath.end(), address.sun_path);
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  for (const char* entry : {"pipe.in", "sock.in"}) {
    SCOPED_TRACE(entry);
    const FileName name = named("", dosUpperCased(entry), entry);
    EXPECT_EQ(files_.open(name, Access::ReadWrite).fault, DosFault::AccessDenied);
    EXPECT_EQ(files_.open(name, Access::Write).fault, DosFault::AccessDenied);
    EXPECT_EQ(files_.create(name).fault, DosFault::AccessDenied);
  }
  ::close(sock);
  const int writer = ::open("pipe.in", O_RDWR);
  ASSERT_GE(writer, 0);
  ASSERT_EQ(::write(writer, "V", 1), 1);
  const OpenResult reading = files_.open(named("", "PIPE.IN", "pipe.in"), Access::Read);
  EXPECT_EQ(reading.fault, DosFault::None);
  EXPECT_EQ(files_.close(reading.handle), DosFault::None);
  ::close(writer);
}

// A message past the process's file-size limit does not fit: the room is
// refused before a byte is written, and nothing of the file changes.
TEST_F(PosixFileSystemTest, RoomPastTheFileSizeLimitIsAFullDisk) {
  make(root_, {"mail.in"});
  const OpenResult opened = files_.open(named("", "MAIL.IN", "mail.in"), Access::ReadWrite);
  ASSERT_EQ(opened.fault, DosFault::None);
  rlimit former{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &former), 0);
  rlimit limit = former;
  limit.rlim_cur = 100;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
  const DosFault fits = files_.reserve(opened.handle, 93);
  const DosFault passes = files_.reserve(opened.handle, 94);
  ::setrlimit(RLIMIT_FSIZE, &former);
  EXPECT_EQ(fits, DosFault::None);
  EXPECT_EQ(passes, DosFault::DiskFull);
  EXPECT_EQ(files_.length(opened.handle).length, 7);
  EXPECT_EQ(files_.close(opened.handle), DosFault::None);
  EXPECT_EQ(listing(root_), std::vector<std::string>{"mail.in=mail.in"});
}

// A loop of links is a path DOS cannot find, however the name is reached.
TEST_F(PosixFileSystemTest, ALoopOfLinksIsAPathNotFound) {
  fs::create_symlink("b", "a");
  fs::create_symlink("a", "b");
  EXPECT_EQ(files_.open(named("", "A", "a"), Access::Read).fault, DosFault::PathNotFound);
  EXPECT_EQ(files_.open(named("", "A", "A"), Access::ReadWrite).fault, DosFault::PathNotFound);
  EXPECT_EQ(files_.create(named("", "A\\MAIL.IN", "a\\mail.in")).fault, DosFault::PathNotFound);
}

TEST_F(PosixFileSystemTest, ATerminalIsRawWhileOpen) {
  // O_NOCTTY keeps the pseudo-terminal from becoming the controlling terminal of the test process.
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0) GTEST_SKIP() << "no pseudo-terminal";
  // The terminal side can be opened only after both grantpt and unlockpt.
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  // Copied into a string because ptsname may return a buffer that a later call overwrites.
  const std::string slave = ::ptsname(master);
  // A second descriptor of the same terminal watches its mode.
  const int watch = ::open(slave.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(watch, 0);
  termios mode{};
  ASSERT_EQ(::tcgetattr(watch, &mode), 0);
  // Line mode and echo are switched on explicitly, so finding them off later must be the work of
  // setRawMode, whatever the host's defaults are.
  mode.c_lflag |= ICANON | ECHO;
  ASSERT_EQ(::tcsetattr(watch, TCSANOW, &mode), 0);

  // A terminal at /dev/pts/3 gives "\DEV\PTS\3" here, while the spelling below keeps the small
  // letters that the host knows it by.
  const std::string dosPath = dosUpperCased(dosForm(slave));
  const OpenResult opened = files_.open(FileName{"C:" + dosPath, "C:" + dosForm(slave)}, Access::Read);
  ASSERT_EQ(opened.fault, DosFault::None);
  EXPECT_TRUE(files_.isCharacterDevice(opened.handle));
  files_.setRawMode(opened.handle);
  ASSERT_EQ(::tcgetattr(watch, &mode), 0);
  ASSERT_EQ(mode.c_lflag & (ICANON | ECHO), 0u);  // else the read below would wait for a line
  // What is written to the master side arrives at the terminal as if it had been typed.
  ASSERT_EQ(::write(master, "k", 1), 1);
  char key = 0;
  EXPECT_EQ(files_.read(opened.handle, &key, 1).count, 1u);  // no line end needed
  EXPECT_EQ(key, 'k');
  EXPECT_EQ(files_.close(opened.handle), DosFault::None);
  // The mode belongs to the terminal and not to one descriptor, so `watch` can still read it after
  // the handle is closed and see that close put both flags back.
  ASSERT_EQ(::tcgetattr(watch, &mode), 0);
  EXPECT_EQ(mode.c_lflag & (ICANON | ECHO), static_cast<tcflag_t>(ICANON | ECHO));
  ::close(watch);
  ::close(master);
}

}  // namespace
}  // namespace zarpel
