#include "failure/run_error.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace zarpel {
namespace {

// The numbers and messages the sysop reads on standard error are the ones
// the manual page lists ("The codes and their messages:"), every one of them
// and no other: a code given another message, or a new one, fails here until
// the manual says so.
TEST(RunError, TheManualListsEveryCodeWithItsMessage) {
  std::ifstream page(ZARPEL_SOURCE_DIR "/man/zarpel.1.in");
  ASSERT_TRUE(page) << "no man/zarpel.1.in";
  std::stringstream text;
  text << page.rdbuf();
  const std::string all = text.str();
  const std::size_t from = all.find("The codes and their messages:");
  ASSERT_NE(from, std::string::npos);
  const std::string section = all.substr(from, all.find("\n.SH ", from) - from);

  // Its items are the lines ".B <number> <message>", "\-" a hyphen.
  std::map<int, std::string> listed;
  std::istringstream lines(section);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(".B ", 0) != 0) continue;
    std::size_t digits = 3;
    while (digits < line.size() && line[digits] >= '0' && line[digits] <= '9') ++digits;
    if (digits == 3 || digits == line.size() || line[digits] != ' ') continue;
    std::string message = line.substr(digits + 1);
    for (std::size_t at; (at = message.find("\\-")) != std::string::npos;) message.erase(at, 1);
    listed[std::stoi(line.substr(3, digits - 3))] = message;
  }
  std::map<int, std::string> known;
  const std::string_view unknown = messageOf(static_cast<Code>(0));
  for (int number = 0; number < 256; ++number) {
    const std::string_view message = messageOf(static_cast<Code>(number));
    if (message != unknown) known[number] = std::string(message);
  }
  EXPECT_EQ(listed, known);
}

}  // namespace
}  // namespace zarpel
