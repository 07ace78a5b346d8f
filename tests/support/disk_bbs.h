#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zarpel::testing {

// A BBS server directory on the real disk, for runs of the real binary on
// any host: made fresh below the host's temporary directory and removed with
// everything in it when it goes. Paths below it are given relative to it,
// with '/' or, on Windows, '\'.
class DiskBbs {
 public:
  DiskBbs();
  // Made below the host directory `under` (a small disk of the test's own).
  explicit DiskBbs(const std::string& under);
  ~DiskBbs();
  DiskBbs(const DiskBbs&) = delete;
  DiskBbs& operator=(const DiskBbs&) = delete;

  const std::string& root() const { return root_; }
  // The host path of `relative`, absolute.
  std::string path(std::string_view relative) const;

  // Copies the tree's example server directory (examples/) in.
  void copyExamples() const;
  // Writes the file's bytes, making the directories above it.
  void write(std::string_view relative, std::string_view bytes) const;
  void makeDirectory(std::string_view relative) const;
  void remove(std::string_view relative) const;
  // The file's bytes, or nothing when it does not exist.
  std::optional<std::string> read(std::string_view relative) const;

 private:
  std::string root_;
};

}  // namespace zarpel::testing
