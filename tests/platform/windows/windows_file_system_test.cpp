#include "platform/windows/windows_file_system.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "platform/dos_path.h"
#include "platform/windows/windows_code_page.h"
#include "platform/windows/windows_error.h"

namespace zarpel {
namespace {

namespace fs = std::filesystem;

bool underWine() {
  const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// Each test works in a fresh directory below the host's temporary one.
class WindowsFileSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static int made = 0;
    root_ = fs::temp_directory_path() /
            ("zarpel-windows-" + std::to_string(::GetCurrentProcessId()) + "-" + std::to_string(made++));
    fs::remove_all(root_);
    fs::create_directories(root_);
  }

  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  std::string at(const std::string& name) const { return root_.string() + "\\" + name; }
  // As the name rules hand a name on: the path upper-cased, the spelling as written.
  FileName named(const std::string& name) const { return FileName{dosUpperCased(at(name)), at(name)}; }

  void put(const std::string& name, const std::string& bytes) const {
    std::ofstream(at(name), std::ios::binary) << bytes;
  }
  std::string bytes(const std::string& name) const {
    std::ifstream in(at(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(root_)) names.push_back(entry.path().filename().string());
    return names;
  }

  // Another program's handle on the file, with the sharing it grants.
  HANDLE hold(const std::string& name, DWORD share) const {
    return ::CreateFileW(fs::path(at(name)).wstring().c_str(), GENERIC_READ | GENERIC_WRITE, share, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  }

  FileHandle opened(const std::string& name, Access access) {
    const OpenResult result = files_.open(named(name), access);
    EXPECT_EQ(result.fault, DosFault::None) << name;
    return result.handle;
  }

  WindowsFileSystem files_;
  fs::path root_;
};

TEST_F(WindowsFileSystemTest, TheCurrentDirectoryIsTheProcesssOwn) {
  const std::string cwd = fs::current_path().string();
  ASSERT_EQ(cwd[1], ':');
  EXPECT_EQ(files_.currentDrive(), dosUpperCased(cwd.substr(0, 1))[0]);
  EXPECT_EQ(files_.currentDirectory(files_.currentDrive()), cwd.substr(2));
  const char lower = static_cast<char>(files_.currentDrive() - 'A' + 'a');
  EXPECT_EQ(files_.currentDirectory(lower), cwd.substr(2));
}

// DOS's compatibility mode shares with every other opener that shares too;
// a program that holds the file alone, or a range of it locked, refuses us.
TEST_F(WindowsFileSystemTest, SharesAsDosCompatibilityModeDoes) {
  put("mail.in", "0123456789");
  struct Row {
    const char* what;
    DWORD share;  // of the other program's handle
    Access access;
    DosFault fault;
  };
  const Row rows[] = {
      {"held alone", 0, Access::Read, DosFault::SharingViolation},
      {"held alone", 0, Access::ReadWrite, DosFault::SharingViolation},
      {"held for reading by others", FILE_SHARE_READ, Access::ReadWrite, DosFault::SharingViolation},
      {"held for reading by others", FILE_SHARE_READ, Access::Read, DosFault::None},
      {"shared", FILE_SHARE_READ | FILE_SHARE_WRITE, Access::ReadWrite, DosFault::None},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const HANDLE other = hold("mail.in", row.share);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    const OpenResult result = files_.open(named("MAIL.IN"), row.access);
    EXPECT_EQ(result.fault, row.fault);
    if (result.fault == DosFault::None) {
      EXPECT_EQ(files_.close(result.handle), DosFault::None);
    }
    ::CloseHandle(other);
  }

  // Our own two opens share with each other, as two DOS compatibility opens do.
  const FileHandle first = opened("mail.in", Access::ReadWrite);
  const FileHandle second = opened("MAIL.IN", Access::ReadWrite);
  EXPECT_EQ(files_.close(first), DosFault::None);
  EXPECT_EQ(files_.close(second), DosFault::None);

  // Wine keeps byte-range locks but does not stop a write with them.
  if (underWine()) return;
  const HANDLE locker = hold("mail.in", FILE_SHARE_READ | FILE_SHARE_WRITE);
  OVERLAPPED range{};
  ASSERT_NE(::LockFileEx(locker, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 4, 0, &range), 0);
  const FileHandle handle = opened("mail.in", Access::ReadWrite);
  const CountResult wrote = files_.write(handle, "ab", 2);
  EXPECT_EQ(wrote.fault, DosFault::LockViolation);
  EXPECT_EQ(files_.close(handle), DosFault::None);
  ::CloseHandle(locker);
  EXPECT_EQ(bytes("mail.in"), "0123456789");
}

// What another program appended since the open is not overwritten: the
// bytes go to the end as it is at the write.
TEST_F(WindowsFileSystemTest, AppendsAtTheEndAsItIsNow) {
  put("mail.in", "first\r\n");
  const FileHandle handle = opened("mail.in", Access::ReadWrite);
  ASSERT_EQ(files_.seek(handle, 2), DosFault::None);
  {
    std::ofstream other(at("mail.in"), std::ios::binary | std::ios::app);
    other << "other\r\n";
  }
  const AppendResult appended = files_.append(handle, "ours\r\n", 6);
  EXPECT_EQ(appended.fault, DosFault::None);
  EXPECT_EQ(appended.count, 6u);
  EXPECT_EQ(appended.offset, 14);
  // The position is behind them.
  EXPECT_EQ(files_.write(handle, "!", 1).count, 1u);
  EXPECT_EQ(files_.close(handle), DosFault::None);
  EXPECT_EQ(bytes("mail.in"), "first\r\nother\r\nours\r\n!");
}

// The room is asked of the volume: more than it could ever hold is a full
// disk, and nothing of the file changes either way.
TEST_F(WindowsFileSystemTest, ReservingMoreThanTheVolumeHoldsIsAFullDisk) {
  put("mail.in", "OLD");
  const FileHandle handle = opened("mail.in", Access::ReadWrite);
  EXPECT_EQ(files_.reserve(handle, std::size_t{1} << 20), DosFault::None);
  EXPECT_EQ(files_.reserve(handle, std::numeric_limits<std::size_t>::max()), DosFault::DiskFull);
  EXPECT_EQ(files_.length(handle).length, 3);
  EXPECT_EQ(files_.close(handle), DosFault::None);
  EXPECT_EQ(bytes("mail.in"), "OLD");
}

// Names as the host shows them: an existing entry in its own case, with the
// drive; a missing one as written.
TEST_F(WindowsFileSystemTest, ShowsNamesAsTheHostSpellsThem) {
  put("Mail.In", "m");
  EXPECT_EQ(dosUpperCased(files_.displayName(named("MAIL.IN"))), dosUpperCased(at("Mail.In")));
  EXPECT_EQ(files_.displayName(named("mail.in")).substr(root_.string().size() + 1), "Mail.In");
  EXPECT_EQ(files_.displayName(named("gone\\HRoute.sys")).substr(root_.string().size() + 1), "gone\\HRoute.sys");
  EXPECT_EQ(files_.displayName(FileName{"Q:\\HROUTE.SYS", "q:\\hroute.sys"}), "q:\\hroute.sys");
}

// A created file keeps the case written; a long name finds the entry
// spelled without the point the name rules put in, and an entry that
// answers to the name is used, not joined by a second one.
TEST_F(WindowsFileSystemTest, CreatesSpelledAsWrittenAndFindsLongNames) {
  const OpenResult created = files_.create(named("mail.in"));
  ASSERT_EQ(created.fault, DosFault::None);
  EXPECT_EQ(files_.close(created.handle), DosFault::None);
  EXPECT_EQ(entries(), std::vector<std::string>{"mail.in"});

  const OpenResult again = files_.create(named("MAIL.IN"));
  ASSERT_EQ(again.fault, DosFault::None);
  EXPECT_EQ(files_.close(again.handle), DosFault::None);
  EXPECT_EQ(entries(), std::vector<std::string>{"mail.in"});

  put("ROUTETAB.LE", "short");
  put("routetable", "long");
  const OpenResult spelled = files_.open(FileName{dosUpperCased(at("ROUTETAB.LE")), at("routetable")}, Access::Read);
  ASSERT_EQ(spelled.fault, DosFault::None);
  char got[8] = {};
  EXPECT_EQ(files_.read(spelled.handle, got, sizeof got).count, 4u);
  EXPECT_EQ(std::string(got, 4), "long");
  EXPECT_EQ(files_.close(spelled.handle), DosFault::None);

  fs::remove(at("routetable"));
  const OpenResult shortName = files_.open(FileName{dosUpperCased(at("ROUTETAB.LE")), at("routetable")}, Access::Read);
  ASSERT_EQ(shortName.fault, DosFault::None);
  EXPECT_EQ(files_.read(shortName.handle, got, sizeof got).count, 5u);
  EXPECT_EQ(files_.close(shortName.handle), DosFault::None);
}

// NUL: a character device that gives no bytes and has no position.
TEST_F(WindowsFileSystemTest, NulIsACharacterDevice) {
  const OpenResult nul = files_.open(named("NUL"), Access::ReadWrite);
  ASSERT_EQ(nul.fault, DosFault::None);
  EXPECT_TRUE(files_.isCharacterDevice(nul.handle));
  files_.setRawMode(nul.handle);  // no console: nothing to switch
  char byte = 0;
  const CountResult got = files_.read(nul.handle, &byte, 1);
  EXPECT_EQ(got.fault, DosFault::None);
  EXPECT_EQ(got.count, 0u);
  EXPECT_EQ(files_.write(nul.handle, "abc", 3).count, 3u);
  EXPECT_EQ(files_.seek(nul.handle, 10), DosFault::None);
  EXPECT_EQ(files_.truncate(nul.handle), DosFault::None);
  EXPECT_EQ(files_.length(nul.handle).length, 0);
  EXPECT_EQ(files_.close(nul.handle), DosFault::None);
}

TEST_F(WindowsFileSystemTest, RefusesWhatIsNotAnOpenHandle) {
  char byte = 0;
  EXPECT_EQ(files_.read(99, &byte, 1).fault, DosFault::Refused);
  EXPECT_EQ(files_.write(99, "a", 1).fault, DosFault::Refused);
  EXPECT_EQ(files_.append(99, "a", 1).fault, DosFault::Refused);
  EXPECT_EQ(files_.close(99), DosFault::Refused);
  EXPECT_FALSE(files_.isCharacterDevice(99));
}

// A name whose bytes have no characters in the code page is refused as the
// host refuses a bad name. Which bytes those are depends on the code page.
TEST_F(WindowsFileSystemTest, RefusesANameThatDoesNotConvert) {
  for (int byte = 0x80; byte <= 0xFF; ++byte) {
    const std::string name = "x" + std::string(1, static_cast<char>(byte));
    if (wideOf(name)) continue;
    SCOPED_TRACE(byte);
    EXPECT_EQ(files_.open(named(name), Access::Read).fault, badNameFault());
    EXPECT_EQ(files_.create(named(name)).fault, badNameFault());
    return;
  }
  GTEST_SKIP() << "every byte converts in code page " << ::GetACP();
}

}  // namespace
}  // namespace zarpel
