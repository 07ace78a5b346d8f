#include "tools/try_run.h"

#include <algorithm>
#include <fstream>
#include <iostream>
#include <iterator>

namespace fs = std::filesystem;

namespace zarpel::tool {

void fail(const std::string& text) {
  std::cerr << "zarpel-try: " << text << "\n";
  std::exit(kUsageStatus);
}

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  // Flushing pushes buffered bytes out now, so a full disk shows here; a failed open leaves the
  // stream in a failed state and is caught by the same test.
  if (!out.flush()) fail("cannot write " + path.string());
}

std::string upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  return out;
}

std::vector<fs::path> entriesNamed(const fs::path& dir, std::string_view upperName) {
  std::error_code error;
  std::vector<fs::path> found;
  for (fs::directory_iterator it(dir, error); !error && it != fs::directory_iterator(); it.increment(error)) {
    if (upper(it->path().filename().string()) == upperName) found.push_back(it->path());
  }
  std::sort(found.begin(), found.end());
  return found;
}

std::optional<fs::path> entryNamed(const fs::path& dir, std::string_view upperName, std::string_view spelled) {
  std::error_code error;
  if (!spelled.empty() && fs::exists(fs::symlink_status(dir / spelled, error))) return dir / spelled;
  const std::vector<fs::path> found = entriesNamed(dir, upperName);
  if (found.empty()) return std::nullopt;
  return found.front();
}

std::string requestText(std::string_view call, std::string_view subject) {
  const std::string own = kWindowsHost ? "\r\n" : "\n";
  return "SP ZARPEL < " + std::string(call) + own + std::string(subject.substr(0, kSubjectKept)) + own +
         "Hola, que rutas conocen?\r\n" + own + "/EX" + own;
}

std::string shown(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char c : text) {
    // Made unsigned first, because a plain char may be negative and would then give a wrong index
    // into kHex. Byte 0x1A comes out as <1A>, and a LF as <0A>.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\r') {
      out += "<CR>";
    } else if (c == '\t') {
      out += "<TAB>";
    } else if (byte < 32 || byte >= 127) {
      out += '<';
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
      out += '>';
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace zarpel::tool
