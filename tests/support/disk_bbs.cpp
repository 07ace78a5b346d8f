#include "support/disk_bbs.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <system_error>

namespace zarpel::testing {

namespace fs = std::filesystem;

namespace {

// Test programs run side by side: a name another one took is not used again.
// A short name, as the server's DOS paths have a length limit.
std::string freshDirectory(const fs::path& under) {
  std::random_device random;
  for (;;) {
    const fs::path dir = under / ("zarpel-e2e-" + std::to_string(random() % 1000000000));
    if (fs::create_directory(dir)) return dir.string();
  }
}

}  // namespace

DiskBbs::DiskBbs() : root_(freshDirectory(fs::temp_directory_path())) {}

DiskBbs::DiskBbs(const std::string& under) : root_(freshDirectory(under)) {}

DiskBbs::~DiskBbs() {
  std::error_code ignored;
  // The overload with an error code is used because a destructor must not throw.
  fs::remove_all(root_, ignored);
}

std::string DiskBbs::path(std::string_view relative) const {
  // The argument must be relative: joining an absolute path would drop the root.
  return (fs::path(root_) / fs::path(relative)).make_preferred().string();
}

void DiskBbs::copyExamples() const {
  fs::copy(fs::path(ZARPEL_SOURCE_DIR) / "examples", root_, fs::copy_options::recursive);
}

void DiskBbs::write(std::string_view relative, std::string_view bytes) const {
  const fs::path file = path(relative);
  fs::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Catches a failed open as well, since writing to an unopened stream also sets its fail state.
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

void DiskBbs::makeDirectory(std::string_view relative) const { fs::create_directories(path(relative)); }

void DiskBbs::remove(std::string_view relative) const { fs::remove(path(relative)); }

std::optional<std::string> DiskBbs::read(std::string_view relative) const {
  std::ifstream in(path(relative), std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace zarpel::testing
