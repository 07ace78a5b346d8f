#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/fake_platform.h"

namespace zarpel::testing {

// Whose BBS imports "mail.in": the Linux one passes over a piece that holds
// an end mark, the Windows one stops reading at the first. The double serves
// the Linux one unless told otherwise.
enum class Bbs { Linux, Windows };
inline constexpr Bbs kBothBbs[] = {Bbs::Linux, Bbs::Windows};
inline const char* nameOf(Bbs bbs) { return bbs == Bbs::Linux ? "the Linux BBS" : "the Windows BBS"; }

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
int runOnFake(FakePlatform& fake, const std::string& commandText = kRequestPath);
// "mail.in" after the run, or "<missing>".
std::string mailIn(FakePlatform& fake);

// The lines of the misconfiguration notice after its address line, "/EX"
// last, each without its CR LF.
inline constexpr std::string_view kNoticeBody[] = {
    "Mal configurado ZarPel!",
    "",
    "Falta el archivo HROUTE.SYS!",
    "este programa debe estar en el mismo directorio que el archivo",
    "ZARPEL.CFG especifica para poder funcionar...      ",
    "                           73s de Xandevo, qq9zzz",
    "/EX",
};

// The misconfiguration notice to `addressee` (SYSOP when empty) as it must
// stand in "mail.in".
std::string notice(const std::string& addressee);

// The banner of a run started by hand, byte for byte: the tests' one
// spelling of it.
inline constexpr std::string_view kBanner =
    "\r\nZARPEL 1.0  SERVIDOR DE RUTEOS\r\n"
    "Servidor de ruteos para el FBB-BBS, Xandevo (qq9zzz)\r\n\r\n"
    " Lo siento, este programa es solo usable desde el FBB-BBS\r\n\r\n\r\n";

// The title of part `number` of the reply for `key`, as the writer makes it
// for a short key ("ZarPel ruteo: ARG Parte 1 "): the tests' one spelling of
// it, beside the whole replies spelled out in example_replies.h and
// worked_example.h.
inline constexpr std::string_view kReplyTitleStart = "ZarPel ruteo: ";
std::string replyTitlePrefix(const std::string& key);  // up to the part's number
std::string replyTitle(const std::string& key, int number);

// Reply part `number` for `key` as it must stand in "mail.in", for QQ4ABC at
// QQ1BBS, the call QQ2BBS and the clock at 11-28-2024 `time`: `routes` as
// listed, each without its first two bytes, and "/EX" unless it is the final
// part. The tests' one spelling of a reply, beside the documents' examples in
// example_replies.h and worked_example.h.
using Routes = std::vector<std::string>;
std::string replyPart(const std::string& key, int number, const Routes& routes, bool finalPart,
                      const std::string& time = "21:07:45");
// The trailer after the final part.
std::string replyTrailer(int total);
// The whole answer: the parts numbered from 1, the last one final, then the
// trailer.
std::string wholeReply(const std::string& key, const std::vector<Routes>& parts, int total);

// A request as the BBS writes it, from `call` for the key ARG at QQ1BBS.
std::string requestFrom(const std::string& call);
// `count` table lines that hold ARG, so that a quota of 1 makes `count` parts.
std::string matchingLines(int count);

// Splits import-file bytes into messages, each ending in "/EX" CR LF; what
// follows the last such line comes last, unended.
std::vector<std::string> messagesOf(const std::string& bytes);

}  // namespace zarpel::testing
