#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zarpel {

// A DOS path taken apart: '\' and '/' both separate, and empty components
// (a doubled separator) are passed over, as every host file system here does.
struct DosPath {
  char drive = 0;  // upper case; 0 when the path names none
  bool rooted = false;
  std::vector<std::string> components;
};

DosPath splitDosPath(std::string_view path);

constexpr bool isDosSeparator(char c) { return c == '\\' || c == '/'; }

constexpr char dosUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Letters a to z upper-cased, every other byte as it is.
std::string dosUpperCased(std::string_view text);

}  // namespace zarpel
