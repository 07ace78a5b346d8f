#include "platform/windows/windows_console.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace zarpel {
namespace {

namespace fs = std::filesystem;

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

}  // namespace
}  // namespace zarpel
