// The real binary writes nothing but at the end of "mail.in", and only a
// message the file has room for: whatever another program does to the file
// while a message goes in, whatever the file ends with, every byte that is
// not the server's own stays, no NUL appears, and the BBS stores every
// message whole. Moments inside a message are held open with strace, and
// full disks are small file systems of the test's own.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/bbs_run.h"
#include "support/posix/server_process.h"
#include "support/posix/stored_messages.h"

namespace zarpel::testing::live {
namespace {

constexpr milliseconds kGenerous{20000};
const std::string kOld = "SP QQ9OLD @ QQ1BBS\r\nanterior\r\n/EX\r\n";
const std::string kOther = "SP QQ9OTH @ QQ1BBS\r\notro programa\r\n/EX\r\n";

void configure(const DiskBbs& bbs, int matches, int perPart) {
  bbs.write("ZARPel.cfg", "QQ2BBS\r\nsystem\r\n" + std::to_string(perPart) + "\r\n");
  bbs.write("system/hroute.sys", matchingLines(matches));
  bbs.write("a.in", requestFrom("QQ4ABC"));
}

// Whatever the file ended with, the reply's address line begins a line of
// its own, and the old text is read by the BBS as it was: a mark stays
// where it is (turned into a line end, the mark inside an old message's
// last line would make its "/AB" a line start, and the BBS would throw
// that message away).
TEST(AtTheEnd, TheReplyBeginsALineWhateverTheFileEndsWith) {
  struct Row {
    const char* what;
    std::string former;
    std::string between;  // what the run writes before the reply
  };
  const Row rows[] = {
      {"another program's /EX without its line end", "SP QQ9OTH @ QQ1BBS\r\notro\r\n/EX", "\r\n"},
      {"a mark inside the last line of an old message",
       "SP QQ9OTH @ QQ1BBS\r\notro\r\ntyped: \x1a/AB means abort\r\n/EX\r\n", ""},
      {"a final mark", "SP QQ9OTH @ QQ1BBS\r\notro\r\n/EX\r\n\x1a", "\r\n"},
      {"a mark and a Unix line end", "SP QQ9OTH @ QQ1BBS\r\notro\r\n/EX\r\n\x1a\n", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    DiskBbs bbs;
    configure(bbs, 3, 20);
    bbs.write("mail.in", row.former);
    Server server(Launch{{bbs.path("a.in")}, bbs.root()});
    EXPECT_EQ(server.waitForExit(kGenerous), std::optional<int>(0)) << server.err();

    const std::string mail = bbs.read("mail.in").value_or("");
    EXPECT_EQ(mail.substr(0, row.former.size() + row.between.size() + 3), row.former + row.between + "SP ");
    const Stored stored = storedFrom(mail);
    EXPECT_EQ(wholeFor(stored, "QQ4ABC"), 1);
    EXPECT_EQ(wholeFor(stored, "QQ9OTH"), 1);
    EXPECT_EQ(stored.lost, 0);
  }
}

// Another program empties or rewrites "mail.in" while a message goes in
// (the run held between its look at the file and its write): what that
// program wrote stays whole, the reply follows it whole, and no NUL or
// byte of the server lands inside it.
TEST(AtTheEnd, ANeighbourThatRewritesTheFileMidMessageKeepsItsBytes) {
  struct Row {
    const char* what;
    std::string former;
    std::string rewritten;
    int others;  // of the other program's messages, stored
  };
  const std::string longer(3000, 'x');
  const Row rows[] = {
      {"emptied, a mark at the old end", kOld + "x\r\n" + longer + "\x1a", "", 0},
      {"rewritten with a message", kOld + "\x1a", kOther, 1},
      {"rewritten with a message without its last line end", kOld, kOther.substr(0, kOther.size() - 2), 1},
      {"rewritten shorter, an /EX where the mark was", kOld + longer + "\x1a", "/EX\r\n", 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    DiskBbs bbs;
    configure(bbs, 3, 20);
    bbs.write("mail.in", row.former);
    const std::optional<Launch> launch = traced(Launch{{bbs.path("a.in")}, bbs.root()}, {"fallocate:delay_enter=1s"});
    if (!launch) GTEST_SKIP() << "strace cannot trace here";
    Server server(*launch);
    // The run is well inside its held reservation by then; where it is not
    // yet, the promise is the same.
    EXPECT_TRUE(server.stillRunningAfter(milliseconds(400)));
    bbs.write("mail.in", row.rewritten);
    EXPECT_EQ(server.waitForExit(kGenerous), std::optional<int>(0)) << server.err();

    const std::string mail = bbs.read("mail.in").value_or("");
    EXPECT_EQ(mail.find('\0'), std::string::npos);
    EXPECT_EQ(mail.substr(0, row.rewritten.size()), row.rewritten);
    const Stored stored = storedFrom(mail);
    EXPECT_EQ(wholeFor(stored, "QQ4ABC"), 1);
    EXPECT_EQ(wholeFor(stored, "QQ9OTH"), row.others);
    EXPECT_EQ(stored.lost, 0);
  }
}

// A message the process's file-size limit has no room for is not begun:
// the run ends with 61, and "mail.in" holds the former bytes and the whole
// parts before it, nothing cut, nothing to take out.
TEST(AtTheEnd, PastTheFileSizeLimitNothingOfTheMessageIsWritten) {
  constexpr long long kLimit = 5000;
  DiskBbs bbs;
  configure(bbs, 100, 1);
  bbs.write("mail.in", kOld + "\x1a");
  Launch launch{{bbs.path("a.in")}, bbs.root()};
  launch.fileSizeLimit = kLimit;
  Server server(launch);
  EXPECT_EQ(server.waitForExit(kGenerous), std::optional<int>(1));
  EXPECT_EQ(server.err(), "zarpel: error 61: Disk full: " + bbs.path("mail.in") + "\n");

  const std::string mail = bbs.read("mail.in").value_or("");
  EXPECT_EQ(mail.substr(0, kOld.size() + 3), kOld + "\x1a\r\n");
  EXPECT_EQ(mail.substr(mail.size() - 5), "/EX\r\n");
  EXPECT_LE(mail.size(), static_cast<std::size_t>(kLimit));
  // The next part would not have fitted: it was never begun.
  EXPECT_GT(mail.size() + 200, static_cast<std::size_t>(kLimit));
  const Stored stored = storedFrom(mail);
  EXPECT_EQ(stored.lost, 0);
  EXPECT_EQ(wholeFor(stored, "QQ9OLD"), 1);
  EXPECT_GT(wholeFor(stored, "QQ4ABC"), 10);
  EXPECT_EQ(mail.find("    \n"), std::string::npos) << "nothing was blanked";
}

// A server directory on `disk` with a reply of 400 parts to write and a
// "mail.in" holding kOld, the disk then filled but for 8 KiB.
std::string fullBbs(const SmallDisk& disk) {
  const std::string dir = disk.path("bbs");
  std::filesystem::create_directories(dir + "/system");
  std::ofstream(dir + "/ZARPel.cfg", std::ios::binary) << "QQ2BBS\r\nsystem\r\n1\r\n";
  std::ofstream(dir + "/system/hroute.sys", std::ios::binary) << matchingLines(400);
  std::ofstream(dir + "/a.in", std::ios::binary) << requestFrom("QQ4ABC");
  std::ofstream(dir + "/mail.in", std::ios::binary) << kOld;
  disk.fillUntil(8 * 1024);
  return dir;
}

// kOld, then only whole parts of the reply, as many as the disk took.
void expectOnlyWholeParts(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string mail(std::istreambuf_iterator<char>(in), {});
  EXPECT_EQ(mail.substr(0, kOld.size()), kOld);
  ASSERT_GE(mail.size(), 5u);
  EXPECT_EQ(mail.substr(mail.size() - 5), "/EX\r\n");
  const Stored stored = storedFrom(mail);
  EXPECT_EQ(stored.lost, 0);
  EXPECT_GT(wholeFor(stored, "QQ4ABC"), 5);
}

// A full disk: the message that does not fit is not written, and the file
// keeps only whole messages.
TEST(AtTheEnd, OnAFullDiskNothingOfTheMessageIsWritten) {
  SmallDisk disk(64 * 1024);
  if (disk.empty()) GTEST_SKIP() << "no small disk of the test's own here (root, mount namespaces)";
  const std::string dir = fullBbs(disk);
  Server server(Launch{{dir + "/a.in"}, dir});
  EXPECT_EQ(server.waitForExit(kGenerous), std::optional<int>(1));
  EXPECT_EQ(server.err(), "zarpel: error 61: Disk full: " + dir + "/mail.in\n");

  expectOnlyWholeParts(dir + "/mail.in");
}

// What no check foresees (a file system that reserves no room, full all the
// same) is taken out of the very file it went into, even when the BBS has
// renamed that file away to import it meanwhile.
TEST(AtTheEnd, ATakeOutActsOnTheFileItWroteWhereverItsNameNowLeads) {
  SmallDisk disk(64 * 1024);
  if (disk.empty()) GTEST_SKIP() << "no small disk of the test's own here (root, mount namespaces)";
  const std::string dir = fullBbs(disk);
  const std::optional<Launch> launch =
      traced(Launch{{dir + "/a.in"}, dir}, {"fallocate:error=EOPNOTSUPP", "ftruncate:delay_enter=1s"});
  if (!launch) GTEST_SKIP() << "strace cannot trace here";
  Server server(*launch);
  // The message cut short is in, and its take-out held: the BBS takes the file away.
  auto size = [&] {
    struct stat info {};
    return ::stat((dir + "/mail.in").c_str(), &info) == 0 ? info.st_size : -1;
  };
  off_t seen = -1;
  ASSERT_TRUE(eventually(
      [&] {
        const off_t now = size();
        const bool still = now == seen && now > static_cast<off_t>(kOld.size());
        seen = now;
        if (!still) std::this_thread::sleep_for(milliseconds(150));
        return still;
      },
      kGenerous));
  std::filesystem::rename(dir + "/mail.in", dir + "/imported.in");
  EXPECT_EQ(server.waitForExit(kGenerous), std::optional<int>(1));
  EXPECT_EQ(server.err(), "zarpel: error 61: Disk full: " + dir + "/mail.in\n");

  expectOnlyWholeParts(dir + "/imported.in");
}

// A FIFO at "mail.in" is no file: nothing goes into it and the run says so.
TEST(AtTheEnd, AFifoAtMailInIsRefused) {
  DiskBbs bbs;
  configure(bbs, 3, 20);
  makeFifo(bbs.path("mail.in"));
  const int reader = ::open(bbs.path("mail.in").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  Server server(Launch{{bbs.path("a.in")}, bbs.root()});
  EXPECT_EQ(server.waitForExit(kGenerous), std::optional<int>(1));
  EXPECT_EQ(server.err(), "zarpel: error 75: Path/File access error: " + bbs.path("mail.in") + "\n");
  char byte = 0;
  EXPECT_LE(::read(reader, &byte, 1), 0) << "nothing went into the pipe";
  ::close(reader);
}

// With no null device (an empty /dev, as in some containers) a closed
// standard stream cannot be filled: the run ends with status 1 before it
// opens any file, so "mail.in" can never become a standard stream.
TEST(AtTheEnd, ClosedStandardStreamsWithNoNullDeviceEndTheRunFirst) {
  if (!canHideTheNullDevice()) GTEST_SKIP() << "no mount namespace of the server's own here";
  for (int closed = 1; closed < 8; ++closed) {
    SCOPED_TRACE(closed);
    DiskBbs bbs;
    configure(bbs, 3, 20);
    bbs.write("mail.in", kOld);
    Launch launch{{bbs.path("a.in")}, bbs.root()};
    launch.noNullDevice = true;
    if ((closed & 1) != 0) launch.in = End::Closed;
    if ((closed & 2) != 0) launch.out = End::Closed;
    if ((closed & 4) != 0) launch.err = End::Closed;
    Server server(launch);
    EXPECT_EQ(server.waitForExit(kGenerous), std::optional<int>(1));
    EXPECT_EQ(server.err(), "");
    EXPECT_EQ(bbs.read("mail.in"), kOld);
  }
  // All of them open: the run needs no null device.
  DiskBbs bbs;
  configure(bbs, 3, 20);
  Launch launch{{bbs.path("a.in")}, bbs.root()};
  launch.noNullDevice = true;
  Server server(launch);
  EXPECT_EQ(server.waitForExit(kGenerous), std::optional<int>(0)) << server.err();
  EXPECT_EQ(wholeFor(storedFrom(bbs.read("mail.in").value_or("")), "QQ4ABC"), 1);
}

}  // namespace
}  // namespace zarpel::testing::live
