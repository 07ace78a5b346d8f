#pragma once

// The contract suite of the file services: one set of behaviours that the
// host's file system and the in-memory double must all show. The rows are in
// file_system_contract_test.cpp, run there against the double; each host's
// folder runs them against its own file system with an Environment of its own
// (posix/posix_file_system_contract_test.cpp, windows/...).

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "platform/dos_path.h"
#include "platform/file_system.h"

namespace zarpel::testing {

// As the name rules hand a name on: the path upper-cased, the spelling as written.
inline FileName named(const std::string& dosPath) { return FileName{dosUpperCased(dosPath), dosPath}; }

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
  // Another program at a file. Each says false where the host refuses it
  // while the file is open (Windows: opens share no deletion).
  virtual bool removeFile(const std::string& dosPath) = 0;
  virtual bool renameFile(const std::string& fromDosPath, const std::string& toDosPath) = 0;
  // A new file put in the place of the old one, whose open handles keep it.
  virtual bool replaceFile(const std::string& dosPath, const std::string& bytes) = 0;
  // The name the host shows for `dosPath`, spelled on the host as written.
  virtual std::string shownAs(const std::string& dosPath) = 0;
  // A drive letter that this environment does not have.
  virtual char missingDrive() { return 'D'; }
  // Whether C: is the only drive, as on the POSIX host and in the double.
  virtual bool onlyDriveC() const { return true; }
};

struct Implementation {
  const char* name;
  std::unique_ptr<Environment> (*make)();
};

inline void PrintTo(const Implementation& implementation, std::ostream* out) { *out << implementation.name; }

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

// The suite's instances are named after their implementation.
inline std::string nameOf(const ::testing::TestParamInfo<Implementation>& info) { return info.param.name; }

}  // namespace zarpel::testing
