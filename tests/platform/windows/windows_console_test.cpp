#include "platform/windows/windows_console.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "platform/windows/windows_break_watch.h"
#include "support/windows/windows_pipe.h"

namespace zarpel {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using std::chrono::steady_clock;
using testing::WindowsPipe;

// Standard output and standard error go to files for the test's length.
class WindowsConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("zarpel-console-" + std::to_string(::GetCurrentProcessId()));
    fs::create_directories(dir_);
    redirect(STD_OUTPUT_HANDLE, "out", formerOut_);
    redirect(STD_ERROR_HANDLE, "err", formerErr_);
  }

  void TearDown() override {
    restore(STD_OUTPUT_HANDLE, formerOut_);
    restore(STD_ERROR_HANDLE, formerErr_);
    fs::remove_all(dir_);
  }

  std::string bytes(const char* name) {
    restore(STD_OUTPUT_HANDLE, formerOut_);
    restore(STD_ERROR_HANDLE, formerErr_);
    std::ifstream in(dir_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private:
  void redirect(DWORD which, const char* name, HANDLE& former) {
    former = ::GetStdHandle(which);
    const HANDLE file = ::CreateFileW((dir_ / name).wstring().c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                      CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    ::SetStdHandle(which, file);
  }

  void restore(DWORD which, HANDLE& former) {
    if (former == nullptr) return;
    ::CloseHandle(::GetStdHandle(which));
    ::SetStdHandle(which, former);
    former = nullptr;
  }

  fs::path dir_;
  HANDLE formerOut_ = nullptr;
  HANDLE formerErr_ = nullptr;
};

TEST_F(WindowsConsoleTest, WritesOutputAsItIsAndTheErrorLineWithCrLf) {
  WindowsConsole console;
  EXPECT_FALSE(console.outputIsConsole());
  console.write("\a\r\nZARPEL\r\n");
  console.write(std::string("\0\x1a", 2));
  console.writeError("zarpel: error 53: File not found");
  EXPECT_EQ(bytes("err"), "zarpel: error 53: File not found\r\n");
  EXPECT_EQ(bytes("out"), std::string("\a\r\nZARPEL\r\n\0\x1a", 13));
}

// The BBS may close the server's standard output; the run goes on.
TEST(WindowsConsole, PassesOverAClosedOutput) {
  const HANDLE former = ::GetStdHandle(STD_OUTPUT_HANDLE);
  HANDLE readEnd = nullptr;
  HANDLE writeEnd = nullptr;
  ASSERT_NE(::CreatePipe(&readEnd, &writeEnd, nullptr, 0), 0);
  ::CloseHandle(readEnd);
  ::SetStdHandle(STD_OUTPUT_HANDLE, writeEnd);
  WindowsConsole console;
  console.write("nobody reads this");
  ::SetStdHandle(STD_OUTPUT_HANDLE, former);
  ::CloseHandle(writeEnd);
}

// NUL is a character device, but no console: no key wait on it.
TEST(WindowsConsole, NulIsNoConsole) {
  const HANDLE former = ::GetStdHandle(STD_INPUT_HANDLE);
  const HANDLE nul =
      ::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(nul, INVALID_HANDLE_VALUE);
  EXPECT_EQ(::GetFileType(nul), static_cast<DWORD>(FILE_TYPE_CHAR));
  ::SetStdHandle(STD_INPUT_HANDLE, nul);
  WindowsConsole console;
  EXPECT_FALSE(console.inputIsConsole());
  console.discardKeys();
  ::SetStdHandle(STD_INPUT_HANDLE, former);
  ::CloseHandle(nul);
}

// Standard output and standard error are pipes for the test's length.
class WindowsConsolePipes : public ::testing::Test {
 protected:
  void SetUp() override {
    ::SetStdHandle(STD_OUTPUT_HANDLE, out_.writeEnd());
    ::SetStdHandle(STD_ERROR_HANDLE, err_.writeEnd());
    watch_.start();
  }
  void TearDown() override {
    watch_.stop();
    ::SetStdHandle(STD_OUTPUT_HANDLE, formerOut_);
    ::SetStdHandle(STD_ERROR_HANDLE, formerErr_);
  }

  const HANDLE formerOut_ = ::GetStdHandle(STD_OUTPUT_HANDLE);
  const HANDLE formerErr_ = ::GetStdHandle(STD_ERROR_HANDLE);
  WindowsPipe out_;
  WindowsPipe err_;
  WindowsBreakWatch watch_;
};

// Standard output a full pipe that nobody reads: the write ends at the break
// (noted while it waits, or before it starts: the trap has taken the note
// then), and the stream gets nothing more while that write is pending. A
// stream with room still gets its bytes, and the bytes left behind go out
// whole, in their order, once the pipe is read.
TEST_F(WindowsConsolePipes, AFullPipeHoldsAWriteOnlyUntilTheBreak) {
  for (const bool whileWaiting : {true, false}) {
    SCOPED_TRACE(whileWaiting ? "break while the write waits" : "break before the write");
    watch_.start();
    const std::string filler = out_.fill();
    WindowsConsole console;
    if (!whileWaiting) {
      noteControlEvent(CTRL_C_EVENT);
      EXPECT_TRUE(watch_.takeNote());
    }
    std::thread breaker([whileWaiting] {
      if (!whileWaiting) return;
      std::this_thread::sleep_for(milliseconds(300));
      noteControlEvent(CTRL_BREAK_EVENT);
    });
    const auto start = steady_clock::now();
    console.write("*Break*");
    const auto waited = steady_clock::now() - start;
    breaker.join();
    if (whileWaiting) {
      EXPECT_GE(waited, milliseconds(250));
    }
    EXPECT_LT(waited, milliseconds(whileWaiting ? 1300 : 1000));
    const auto next = steady_clock::now();
    console.write("\r\nHit any key to return to system");
    EXPECT_LT(steady_clock::now() - next, milliseconds(1000));
    console.writeError("zarpel: break");
    EXPECT_EQ(err_.read(15), "zarpel: break\r\n");
    EXPECT_EQ(out_.read(filler.size() + 7), filler + "*Break*");
  }
  ::SetStdHandle(STD_OUTPUT_HANDLE, formerOut_);
  EXPECT_EQ(out_.closeAndReadRest(), "");
}

// Without a break a write waits for as long as the reader takes.
TEST_F(WindowsConsolePipes, ASlowReaderGetsEveryByte) {
  const std::string filler = out_.fill();
  std::string bytes(100'000, '\0');
  for (std::size_t at = 0; at < bytes.size(); ++at) bytes[at] = static_cast<char>('a' + at % 26);
  std::string read;
  std::thread reader([&] {
    std::this_thread::sleep_for(milliseconds(400));
    read = out_.read(filler.size() + bytes.size());
  });
  WindowsConsole console;
  console.write(bytes);
  reader.join();
  EXPECT_EQ(read, filler + bytes);
}

}  // namespace
}  // namespace zarpel
