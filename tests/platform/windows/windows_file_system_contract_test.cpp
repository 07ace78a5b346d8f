// The contract suite of file_system_contract.h against the Windows host's
// file system.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>

#include "platform/file_system_contract.h"
#include "platform/windows/windows_file_system.h"

namespace zarpel::testing {
namespace {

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
  // Refused while the file is open: the server's opens share no deletion.
  bool removeFile(const std::string& dosPath) override {
    std::error_code refused;
    std::filesystem::remove(dosPath, refused);
    return !refused;
  }
  bool renameFile(const std::string& fromDosPath, const std::string& toDosPath) override {
    std::error_code refused;
    std::filesystem::rename(fromDosPath, toDosPath, refused);
    return !refused;
  }
  bool replaceFile(const std::string& dosPath, const std::string& bytes) override {
    const std::string fresh = dosPath + ".new";
    std::ofstream(fresh, std::ios::binary) << bytes;
    std::error_code refused;
    std::filesystem::rename(fresh, dosPath, refused);
    std::filesystem::remove(fresh, refused);
    return fileBytes(dosPath) == bytes;
  }
  // The scratch directory as the host shows it (its long name, in its own
  // case), then the rest as written.
  std::string shownAs(const std::string& dosPath) override {
    return files_.displayName(named(scratch())) + dosPath.substr(scratch().size());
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
std::unique_ptr<Environment> makeHost() { return std::make_unique<WindowsEnvironment>(); }

INSTANTIATE_TEST_SUITE_P(Host, FileSystemContractTest, ::testing::Values(Implementation{"Windows", makeHost}), nameOf);

}  // namespace
}  // namespace zarpel::testing
