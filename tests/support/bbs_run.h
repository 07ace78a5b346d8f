#pragma once

#include <optional>
#include <string>
#include <vector>

#include "support/fake_platform.h"

namespace zarpel::testing {

// A BBS server directory in memory: C:\BBS holds the configuration, the
// request and "mail.in"; C:\BBS\SYSTEM the route table.
struct BbsSetup {
  std::optional<std::string> config = std::string("QQ2BBS\r\nC:\\BBS\\SYSTEM\r\n20\r\n");
  std::optional<std::string> request = std::string("SP ZARPEL < QQ4ABC\nARG @ QQ1BBS\nhola\n\n/EX\n");
  std::optional<std::string> table = std::string(
      "V QQ3XYZ.#BA.ARG.SOAM\r\n"
      "V QQ7ABC.#NRW.DEU.EU\r\n"
      "V QQ5XYZ.#SF.ARG.SOAM\r\n"
      "# QQ6XYZ.#CO.ARG.SOAM\r\n");
  std::optional<std::string> mailIn;  // "mail.in" before the run
};

inline constexpr const char* kRequestPath = "C:\\BBS\\REQ.IN";
inline constexpr const char* kMailIn = "C:\\BBS\\MAIL.IN";

void install(FakePlatform& fake, const BbsSetup& setup);
// Runs the server with the request path as its command text.
int runServer(FakePlatform& fake, const std::string& commandText = kRequestPath);
// "mail.in" after the run, or "<missing>".
std::string mailIn(FakePlatform& fake);

// The misconfiguration notice to `addressee` (SYSOP when empty) as it must
// stand in "mail.in".
std::string notice(const std::string& addressee);

// Splits import-file bytes into messages, each ending in "/EX" CR LF; what
// follows the last such line comes last, unended.
std::vector<std::string> messagesOf(const std::string& bytes);

}  // namespace zarpel::testing
