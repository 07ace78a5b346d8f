// One set of behaviours that the host's file system (POSIX or Windows) and
// the in-memory double must all show; a double that drifts from the real one
// makes every test above it lie. A few rows hold for one host only: the POSIX
// host has drive C: alone, Windows has the drives it has.

#include <gtest/gtest.h>
#ifndef _WIN32
#include <stdlib.h>
#endif

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <ostream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/file_system.h"
#ifdef _WIN32
#include "platform/windows/windows_file_system.h"
#else
#include "platform/posix/posix_file_system.h"
#endif
#include "support/memory_file_system.h"

namespace zarpel::testing {
namespace {

std::string upperCased(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

// As the name rules hand a name on: the path upper-cased, the spelling as written.
FileName named(const std::string& dosPath) { return FileName{upperCased(dosPath), dosPath}; }

// What a behaviour needs of one implementation besides its file services.
class Environment {
 public:
  virtual ~Environment() = default;
  virtual FileSystem& files() = 0;
  // The DOS path of an empty directory that this environment made for the test.
  virtual std::string scratch() const = 0;
  virtual void makeDirectory(const std::string& dosPath) = 0;
  virtual void putFile(const std::string& dosPath, const std::string& bytes) = 0;
  virtual std::optional<std::string> fileBytes(const std::string& dosPath) = 0;
  // A drive letter that this environment does not have.
  virtual char missingDrive() { return 'D'; }
  // Whether C: is the only drive, as on the POSIX host and in the double.
  virtual bool onlyDriveC() const { return true; }
};

class MemoryEnvironment : public Environment {
 public:
  MemoryEnvironment() { files_.addDirectory(scratch()); }
  FileSystem& files() override { return files_; }
  std::string scratch() const override { return "C:\\Scratch"; }
  void makeDirectory(const std::string& dosPath) override { files_.addDirectory(dosPath); }
  void putFile(const std::string& dosPath, const std::string& bytes) override { files_.addFile(dosPath, bytes); }
  std::optional<std::string> fileBytes(const std::string& dosPath) override { return files_.contents(dosPath); }

 private:
  MemoryFileSystem files_;
};

#ifndef _WIN32
// A mkdtemp directory; its DOS path is "C:" and the host path, '/' as '\'.
class PosixEnvironment : public Environment {
 public:
  PosixEnvironment() {
    char pattern[] = "/tmp/zarpel-contract-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
    host_ = pattern;
  }
  ~PosixEnvironment() override {
    std::error_code ignored;
    std::filesystem::remove_all(host_, ignored);
  }
  FileSystem& files() override { return files_; }
  std::string scratch() const override {
    std::string dos = "C:" + host_;
    std::replace(dos.begin(), dos.end(), '/', '\\');
    return dos;
  }
  void makeDirectory(const std::string& dosPath) override { std::filesystem::create_directories(hostPath(dosPath)); }
  void putFile(const std::string& dosPath, const std::string& bytes) override {
    std::ofstream(hostPath(dosPath), std::ios::binary) << bytes;
  }
  std::optional<std::string> fileBytes(const std::string& dosPath) override {
    std::ifstream in(hostPath(dosPath), std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private:
  // Spelled as the test wrote it, which is how the host was asked to create it.
  static std::string hostPath(std::string dosPath) {
    std::replace(dosPath.begin(), dosPath.end(), '\\', '/');
    return dosPath.substr(2);
  }

  std::string host_;
  PosixFileSystem files_;
};
#else
// A fresh directory below the host's temporary directory, named by its DOS
// path as the host gives it ("C:\users\...\Temp\zarpel-contract-1234"). Test
// programs run side by side: a name that another one took is not used again.
class WindowsEnvironment : public Environment {
 public:
  WindowsEnvironment() {
    std::random_device random;
    do {
      host_ = std::filesystem::temp_directory_path() / ("zarpel-contract-" + std::to_string(random()));
    } while (!std::filesystem::create_directory(host_));
  }
  ~WindowsEnvironment() override {
    std::error_code ignored;
    std::filesystem::remove_all(host_, ignored);
  }
  FileSystem& files() override { return files_; }
  std::string scratch() const override { return host_.string(); }
  void makeDirectory(const std::string& dosPath) override { std::filesystem::create_directories(dosPath); }
  void putFile(const std::string& dosPath, const std::string& bytes) override {
    std::ofstream(dosPath, std::ios::binary) << bytes;
  }
  std::optional<std::string> fileBytes(const std::string& dosPath) override {
    std::ifstream in(dosPath, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  char missingDrive() override {
    for (char drive = 'Y'; drive > 'C'; --drive) {
      if (!files_.currentDirectory(drive)) return drive;
    }
    throw std::runtime_error("every drive letter is taken");
  }
  bool onlyDriveC() const override { return false; }

 private:
  std::filesystem::path host_;
  WindowsFileSystem files_;
};
#endif

struct Implementation {
  const char* name;
  std::unique_ptr<Environment> (*make)();
};

void PrintTo(const Implementation& implementation, std::ostream* out) { *out << implementation.name; }

class FileSystemContractTest : public ::testing::TestWithParam<Implementation> {
 protected:
  FileSystemContractTest() : env_(GetParam().make()), files_(env_->files()) {}

  std::string at(const std::string& name) const { return env_->scratch() + "\\" + name; }

  FileHandle opened(const std::string& name, Access access) {
    const OpenResult result = files_.open(named(at(name)), access);
    EXPECT_EQ(result.fault, DosFault::None) << name;
    return result.handle;
  }

  std::string readSome(FileHandle handle, std::size_t size) {
    std::string bytes(size, '?');
    const CountResult got = files_.read(handle, bytes.data(), size);
    EXPECT_EQ(got.fault, DosFault::None);
    bytes.resize(got.count);
    return bytes;
  }

  std::unique_ptr<Environment> env_;
  FileSystem& files_;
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
    std::string path = std::string(row.name).find(':') == 1 ? row.name : at(row.name);
    // '?' stands for a drive letter that the environment lacks, lower case in a create.
    if (path.front() == '?') {
      const char missing = env_->missingDrive();
      path.front() = row.create ? static_cast<char>(missing - 'A' + 'a') : missing;
    }
    const OpenResult result = row.create ? files_.create(named(path)) : files_.open(named(path), row.access);
    EXPECT_EQ(result.fault, row.fault);
    if (result.fault == DosFault::None) {
      EXPECT_EQ(files_.close(result.handle), DosFault::None);
    }
  }
  EXPECT_EQ(env_->fileBytes(at("plain.txt")), "p");
}

TEST_P(FileSystemContractTest, LongNameFindsTheEntrySpelledWithoutItsPoint) {
  env_->putFile(at("routetable"), "r");
  // The name rules made ROUTETAB.LE of "routetable".
  const OpenResult opened = files_.open(FileName{upperCased(at("ROUTETAB.LE")), at("routetable")}, Access::Read);
  ASSERT_EQ(opened.fault, DosFault::None);
  EXPECT_EQ(readSome(opened.handle, 4), "r");
  EXPECT_EQ(files_.close(opened.handle), DosFault::None);

  const OpenResult created = files_.create(FileName{upperCased(at("LONGERNA.ME")), at("longername")});
  ASSERT_EQ(created.fault, DosFault::None);
  EXPECT_EQ(files_.close(created.handle), DosFault::None);
  EXPECT_EQ(env_->fileBytes(at("longername")), "");
}

TEST_P(FileSystemContractTest, TheCurrentDriveHasADirectoryAndAMissingOneNone) {
  const char drive = files_.currentDrive();
  if (env_->onlyDriveC()) {
    EXPECT_EQ(drive, 'C');
  }
  const std::optional<std::string> current = files_.currentDirectory(drive);
  ASSERT_TRUE(current.has_value());
  EXPECT_EQ(current->front(), '\\');
  EXPECT_EQ(files_.currentDirectory(env_->missingDrive()), std::nullopt);
}

TEST_P(FileSystemContractTest, ReadsToTheEndThenCountsZero) {
  env_->putFile(at("route.sys"), "hello, world\r\n");
  const FileHandle handle = opened("route.sys", Access::Read);
  EXPECT_FALSE(files_.isCharacterDevice(handle));
  EXPECT_EQ(files_.length(handle).length, 14);
  EXPECT_EQ(readSome(handle, 5), "hello");
  EXPECT_EQ(readSome(handle, 5), ", wor");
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
  EXPECT_EQ(readSome(first, 9), "def");
  EXPECT_EQ(files_.close(first), DosFault::None);
  EXPECT_EQ(files_.close(second), DosFault::None);
}

// A file that another program made between a missed open and the create
// keeps what that program wrote.
TEST_P(FileSystemContractTest, CreateMakesAMissingFileAndKeepsAnExistingOne) {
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
  EXPECT_EQ(readSome(handle, 2), "56");
  EXPECT_EQ(files_.length(handle).length, 10);
  EXPECT_EQ(files_.close(handle), DosFault::None);
  EXPECT_EQ(env_->fileBytes(at("mail.in")), "012XY56789");
}

TEST_P(FileSystemContractTest, SeekPastTheEndExtendsOnlyAtTheNextWrite) {
  env_->putFile(at("mail.in"), "abc");
  const FileHandle handle = opened("mail.in", Access::ReadWrite);
  ASSERT_EQ(files_.seek(handle, 10), DosFault::None);
  EXPECT_EQ(files_.length(handle).length, 3);
  EXPECT_EQ(readSome(handle, 4), "");
  EXPECT_EQ(files_.write(handle, "Z", 1).count, 1u);
  EXPECT_EQ(files_.length(handle).length, 11);
  EXPECT_EQ(files_.close(handle), DosFault::None);
  EXPECT_EQ(env_->fileBytes(at("mail.in")), std::string("abc\0\0\0\0\0\0\0Z", 11));
}

TEST_P(FileSystemContractTest, TruncateCutsAtThePosition) {
  env_->putFile(at("mail.in"), "0123456789");
  const FileHandle handle = opened("mail.in", Access::ReadWrite);
  ASSERT_EQ(files_.seek(handle, 4), DosFault::None);
  EXPECT_EQ(files_.truncate(handle), DosFault::None);
  EXPECT_EQ(files_.length(handle).length, 4);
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
  const Row rows[] = {
      {"the mark made a line feed", 3, '\x1a', '\n', true, true, "OLD\n"},
      {"another byte there", 2, '\x1a', '\n', false, false, "OLD\x1a"},
      {"past the end: the file stays as long", 4, '\x1a', '\n', false, false, "OLD\x1a"},
      {"far past the end", 100, '\x1a', '\n', false, false, "OLD\x1a"},
      {"only asked", 3, '\x1a', '\x1a', true, true, "OLD\x1a"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    env_->putFile(at("mail.in"), "OLD\x1a");
    const FileHandle handle = opened("mail.in", Access::ReadWrite);
    const ChangeResult result = files_.changeByte(handle, row.offset, row.from, row.to);
    EXPECT_EQ(result.fault, DosFault::None);
    EXPECT_EQ(result.found, row.found);
    EXPECT_EQ(result.changed, row.changed);
    EXPECT_EQ(files_.length(handle).length, 4);
    EXPECT_EQ(readSome(handle, 2), "OL") << "the position stays";
    EXPECT_EQ(files_.close(handle), DosFault::None);
    EXPECT_EQ(env_->fileBytes(at("mail.in")), row.after);
  }
}

// The writer's whole round on one handle: the mark made a line feed, a
// message appended behind what another program appended meanwhile, then
// the take-out's blanks at a position, its cut and the mark put back.
TEST_P(FileSystemContractTest, AppendsAtTheEndAndStillWritesAtAPosition) {
  env_->putFile(at("mail.in"), "OLD\x1a");
  const FileHandle ours = opened("mail.in", Access::ReadWrite);
  const FileHandle theirs = opened("MAIL.IN", Access::ReadWrite);
  EXPECT_TRUE(files_.changeByte(ours, 3, '\x1a', '\n').changed);
  const AppendResult other = files_.append(theirs, "T\r\n", 3);
  EXPECT_EQ(other.count, 3u);
  EXPECT_EQ(other.offset, 4);
  const AppendResult message = files_.append(ours, "MSG", 3);
  EXPECT_EQ(message.fault, DosFault::None);
  EXPECT_EQ(message.count, 3u);
  EXPECT_EQ(message.offset, 7);
  EXPECT_EQ(env_->fileBytes(at("mail.in")), "OLD\nT\r\nMSG");

  ASSERT_EQ(files_.seek(ours, 7), DosFault::None);
  EXPECT_EQ(files_.write(ours, "  \n", 3).count, 3u);
  EXPECT_EQ(env_->fileBytes(at("mail.in")), "OLD\nT\r\n  \n");
  ASSERT_EQ(files_.seek(ours, 4), DosFault::None);
  EXPECT_EQ(files_.truncate(ours), DosFault::None);
  EXPECT_TRUE(files_.changeByte(ours, 3, '\n', '\x1a').changed);
  EXPECT_EQ(files_.length(ours).length, 4);
  EXPECT_EQ(files_.close(theirs), DosFault::None);
  EXPECT_EQ(files_.close(ours), DosFault::None);
  EXPECT_EQ(env_->fileBytes(at("mail.in")), "OLD\x1a");
}

std::unique_ptr<Environment> makeMemory() { return std::make_unique<MemoryEnvironment>(); }
#ifdef _WIN32
std::unique_ptr<Environment> makeHost() { return std::make_unique<WindowsEnvironment>(); }
constexpr const char* kHost = "Windows";
#else
std::unique_ptr<Environment> makeHost() { return std::make_unique<PosixEnvironment>(); }
constexpr const char* kHost = "Posix";
#endif

INSTANTIATE_TEST_SUITE_P(Both, FileSystemContractTest,
                         ::testing::Values(Implementation{"Memory", makeMemory}, Implementation{kHost, makeHost}),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace zarpel::testing
