#include "support/bbs_run.h"

#include "run/run_server.h"

namespace zarpel::testing {

// A member without a value leaves its file out, but SYSTEM is made regardless, so a missing table
// is a missing file and not a missing directory.
void install(FakePlatform& fake, const BbsSetup& setup) {
  fake.memory.setCurrentDirectory("\\BBS");
  fake.memory.addDirectory("C:\\BBS\\SYSTEM");
  if (setup.config) fake.memory.addFile("C:\\BBS\\ZARPEL.CFG", *setup.config);
  if (setup.request) fake.memory.addFile(kRequestPath, *setup.request);
  if (setup.table) fake.memory.addFile("C:\\BBS\\SYSTEM\\HROUTE.SYS", *setup.table);
  if (setup.mailIn) fake.memory.addFile(kMailIn, *setup.mailIn);
  // A fixed time makes the date line of a reply predictable.
  fake.clock.set(ClockReading{2024, 11, 28, 21, 7, 45, 20});
}

int runOnFake(FakePlatform& fake, const std::string& commandText) {
  Platform platform = fake.platform(commandText);
  return zarpel::runServer(platform);
}

std::string mailIn(FakePlatform& fake) { return fake.memory.contents(kMailIn).value_or("<missing>"); }

std::string notice(const std::string& addressee) {
  std::string bytes = "sp " + (addressee.empty() ? std::string("SYSOP") : addressee) + "\r\n";
  for (std::string_view line : kNoticeBody) (bytes += line) += "\r\n";
  return bytes;
}

std::string replyTitlePrefix(const std::string& key) { return std::string(kReplyTitleStart) + key + " Parte "; }

std::string replyTitle(const std::string& key, int number) {
  return replyTitlePrefix(key) + std::to_string(number) + " ";
}

std::string replyPart(const std::string& key, int number, const Routes& routes, bool finalPart,
                      const std::string& time) {
  std::string bytes = "SP QQ4ABC @ QQ1BBS\r\n" + replyTitle(key, number) +
                      "\r\n\r\nZARPEL, Servidor de ruteos.\r\n\r\nFecha:11-28-2024  Hora:" + time +
                      "\r\nBBS's con ruteo '" + key + "' conocidos por QQ2BBS BBS\r\n \r\n";
  for (const std::string& route : routes) bytes += route + "\r\n";
  if (routes.empty()) {
    bytes += "Lo siento, no conozco esa ruta.\r\n";
  } else {
    bytes += " " + std::to_string(routes.size()) + "  Ruta(s)\r\n";
  }
  bytes += "\r\n";
  if (!finalPart) bytes += "/EX\r\n";
  return bytes;
}

std::string replyTrailer(int total) {
  return "\r\n Fin! ( " + std::to_string(total) +
         " ) rutas encontradas en total\r\n\r\n"
         "Gracias por usar el servidor ZarPel 1.0     73s Xandevo, qq9zzz\r\n/EX\r\n";
}

std::string wholeReply(const std::string& key, const std::vector<Routes>& parts, int total) {
  std::string bytes;
  for (std::size_t k = 0; k < parts.size(); ++k) {
    bytes += replyPart(key, static_cast<int>(k + 1), parts[k], k + 1 == parts.size());
  }
  return bytes + replyTrailer(total);
}

std::string requestFrom(const std::string& call) { return "SP ZARPEL < " + call + "\nARG @ QQ1BBS\nhola\r\n\n/EX\n"; }

std::string matchingLines(int count) {
  std::string table;
  for (int k = 0; k < count; ++k) table += "V QQ" + std::to_string(k) + "XYZ.#BA.ARG.SOAM\r\n";
  return table;
}

// For example, "a\r\n/EX\r\nb" gives "a\r\n/EX\r\n" and "b"; empty input gives no messages.
std::vector<std::string> messagesOf(const std::string& bytes) {
  std::vector<std::string> messages;
  std::size_t start = 0;
  for (std::size_t end = bytes.find("/EX\r\n"); end != std::string::npos; end = bytes.find("/EX\r\n", end + 1)) {
    // "/EX" ends a message only at the start of a line.
    if (end != 0 && bytes[end - 1] != '\n') continue;
    // 5 is the length of "/EX" with its CR LF.
    messages.push_back(bytes.substr(start, end + 5 - start));
    start = end + 5;
  }
  if (start < bytes.size()) messages.push_back(bytes.substr(start));
  return messages;
}

}  // namespace zarpel::testing
