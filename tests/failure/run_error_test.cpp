#include "failure/run_error.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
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

  std::map<int, std::string> listed;
  const std::regex item(R"(\n\.B ([0-9]+) ([^\n]+))");
  for (auto at = std::sregex_iterator(section.begin(), section.end(), item); at != std::sregex_iterator(); ++at) {
    listed[std::stoi((*at)[1])] = std::regex_replace((*at)[2].str(), std::regex(R"(\\-)"), "-");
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
