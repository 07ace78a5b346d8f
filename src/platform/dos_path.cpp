/*
 * Takes DOS paths apart and upper-cases ASCII letters without regard to the locale.
 */
#include "platform/dos_path.h"

namespace zarpel {

DosPath splitDosPath(std::string_view path) {
  DosPath split;
  // The drive goes first, so that the rooted test sees what follows it: "c:\bbs//x" gives C,
  // rooted, "bbs" and "x", while "c:bbs" is not rooted.
  if (path.size() >= 2 && path[1] == ':') {
    split.drive = dosUpper(path[0]);
    path.remove_prefix(2);
  }
  split.rooted = !path.empty() && isDosSeparator(path.front());
  std::string component;
  for (char c : path) {
    if (!isDosSeparator(c)) {
      component += c;
    } else if (!component.empty()) {
      split.components.push_back(std::move(component));
      // A moved-from string has no guaranteed content, so it is emptied before reuse.
      component.clear();
    }
  }
  if (!component.empty()) split.components.push_back(std::move(component));
  return split;
}

std::string dosUpperCased(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = dosUpper(c);
  return result;
}

}  // namespace zarpel
