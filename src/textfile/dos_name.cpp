#include "textfile/dos_name.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "failure/run_error.h"
#include "platform/dos_path.h"

namespace zarpel {

namespace {

bool isDevice(std::string_view name) {
  static constexpr std::array<std::string_view, 9> kDevices = {"KYBD", "SCRN", "CONS", "COM1", "COM2",
                                                               "LPT1", "LPT2", "LPT3", "PIPE"};
  if (name.size() < 5 || name[4] != ':') return false;
  std::string head;
  for (char c : name.substr(0, 4)) head += dosUpper(c);
  for (std::string_view device : kDevices) {
    if (head == device) return true;
  }
  return false;
}

bool isForbidden(unsigned char c) {
  if (c < 32 || c >= 127) return true;
  switch (c) {
    case '"':
    case '+':
    case ',':
    case ':':
    case ';':
    case '<':
    case '=':
    case '>':
    case '[':
    case ']':
    case '|': return true;
    default: return false;
  }
}

// A name the rules refuse is shown as it was given.
[[noreturn]] void refuse(std::string_view given) { raise(Code::BadFileName, std::string(given)); }

// One component with the separator written before it ('\0' for none).
struct Element {
  char separator;
  std::string path;      // upper case, point inserted
  std::string spelling;  // as written
};

class PathBuilder {
 public:
  PathBuilder(char drive, std::string_view given) : prefix_{drive, ':'}, given_(given) {}

  std::string_view given() const { return given_; }

  void push(Element element) {
    length_ += (element.separator != '\0' ? 1 : 0) + element.path.size();
    if (prefix_.size() + length_ > kMaxPathLength) refuse(given_);
    elements_.push_back(std::move(element));
  }

  void popParent() {
    if (elements_.empty()) refuse(given_);
    const Element& last = elements_.back();
    length_ -= (last.separator != '\0' ? 1 : 0) + last.path.size();
    elements_.pop_back();
  }

  // The separator that stands for the root when no component is left.
  void setRoot(char separator) { root_ = separator; }

  FileName finish() const {
    FileName name{prefix_, prefix_};
    if (elements_.empty()) {
      // ".." back to the root leaves the root, not the drive's current directory.
      name.path += root_;
      name.spelling += root_;
    }
    for (const Element& element : elements_) {
      if (element.separator != '\0') {
        name.path += element.separator;
        name.spelling += element.separator;
      }
      name.path += element.path;
      name.spelling += element.spelling;
    }
    return name;
  }

 private:
  std::string prefix_;
  std::string_view given_;
  std::vector<Element> elements_;
  std::size_t length_ = 0;
  char root_ = '\\';
};

// Takes one written component of the name into the path.
void takeComponent(PathBuilder& builder, char separator, std::string_view written) {
  if (written == ".") return;
  if (written == "..") {
    builder.popParent();
    return;
  }
  if (written.substr(0, 2) == "..") refuse(builder.given());

  Element element{separator, {}, std::string(written)};
  bool point = false;
  std::size_t base = 0;
  for (char c : written) {
    if (c == '.') {
      if (point) refuse(builder.given());
      point = true;
    } else if (!point && ++base == 9) {
      element.path += '.';
      point = true;
    }
    element.path += dosUpper(c);
  }
  builder.push(std::move(element));
}

}  // namespace

DosName makeDosName(std::string_view name, FileSystem& files) {
  if (isDevice(name)) return DosName{true, FileName{std::string(name), std::string(name)}};

  char drive = files.currentDrive();
  std::string_view rest = name;
  if (name.size() >= 2 && name[1] == ':') {
    drive = dosUpper(name[0]);
    rest = name.substr(2);
  }
  PathBuilder builder(drive, name);

  // A relative name goes behind the drive's current directory, which goes in
  // as the host gives it: none of its names is checked.
  char separator = '\0';
  if (rest.empty() || !isDosSeparator(rest.front())) {
    const std::optional<std::string> current = files.currentDirectory(drive);
    if (!current) raise(Code::DeviceUnavailable, std::string(name));
    std::string_view dir = *current;
    while (!dir.empty()) {
      const std::size_t end = std::min(dir.size(), dir.find_first_of("\\/"));
      if (end > 0) {
        std::string spelled(dir.substr(0, end));
        std::string path = dosUpperCased(spelled);
        builder.push(Element{'\\', std::move(path), std::move(spelled)});
      }
      dir.remove_prefix(end == dir.size() ? end : end + 1);
    }
    separator = '\\';
  } else {
    separator = rest.front();
    builder.setRoot(separator);
    rest.remove_prefix(1);
  }

  while (true) {
    const std::size_t end = std::min(rest.size(), rest.find_first_of("\\/"));
    const std::string_view written = rest.substr(0, end);
    for (char c : written) {
      if (isForbidden(static_cast<unsigned char>(c))) refuse(name);
    }
    const bool last = end == rest.size();
    // A wildcard is the host's business in a directory, never in the file's own name.
    if (last && written.find_first_of("*?") != std::string_view::npos) refuse(name);
    takeComponent(builder, separator, written);
    if (last) break;
    separator = rest[end];
    rest.remove_prefix(end + 1);
  }
  return DosName{false, builder.finish()};
}

}  // namespace zarpel
