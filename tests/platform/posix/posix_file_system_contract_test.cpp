// The contract suite of file_system_contract.h against the POSIX host's file
// system.

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/file_system_contract.h"
#include "platform/posix/posix_file_system.h"

namespace zarpel::testing {
namespace {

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
  bool removeFile(const std::string& dosPath) override {
    std::error_code ignored;
    std::filesystem::remove(hostPath(dosPath), ignored);
    return true;
  }
  bool renameFile(const std::string& fromDosPath, const std::string& toDosPath) override {
    std::filesystem::rename(hostPath(fromDosPath), hostPath(toDosPath));
    return true;
  }
  bool replaceFile(const std::string& dosPath, const std::string& bytes) override {
    const std::string fresh = hostPath(dosPath) + ".new";
    std::ofstream(fresh, std::ios::binary) << bytes;
    std::filesystem::rename(fresh, hostPath(dosPath));
    return true;
  }
  std::string shownAs(const std::string& dosPath) override { return hostPath(dosPath); }

 private:
  // Spelled as the test wrote it, which is how the host was asked to create it.
  static std::string hostPath(std::string dosPath) {
    std::replace(dosPath.begin(), dosPath.end(), '\\', '/');
    return dosPath.substr(2);
  }

  std::string host_;
  PosixFileSystem files_;
};
std::unique_ptr<Environment> makeHost() { return std::make_unique<PosixEnvironment>(); }

INSTANTIATE_TEST_SUITE_P(Host, FileSystemContractTest, ::testing::Values(Implementation{"Posix", makeHost}), nameOf);

}  // namespace
}  // namespace zarpel::testing
