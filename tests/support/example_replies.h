#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/bbs_run.h"

namespace zarpel::testing {

// Runs of the real binary on a copy of the example server directory
// (examples/: ZARPel.cfg with QQ2BBS, "system" and a quota of 5, and
// system/hroute.sys), each host's build against the same bytes. The request
// is written as the Windows BBS writes it, CR LF; the Linux BBS's LF would
// give the same replies. The date line stands as "Fecha:<date>": the Windows
// host's clock cannot be fixed from outside, and the in-process tests hold
// the byte-exact dates.

inline std::string exampleRequest(std::string_view subject) {
  return "SP ZARPEL < QQ4ABC\r\n" + std::string(subject) + "\r\nHola, que rutas conocen?\r\n\r\n/EX\r\n";
}

// `mailIn` with each date line's date and time taken out.
inline std::string withoutDates(std::string mailIn) {
  constexpr std::string_view kDate = "Fecha:";
  constexpr std::size_t kDateLength = std::string_view("Fecha:11-28-2024  Hora:21:07:45").size();
  for (std::size_t at = mailIn.find(kDate); at != std::string::npos; at = mailIn.find(kDate, at + 1)) {
    const std::size_t end = mailIn.find("\r\n", at);
    if (end - at == kDateLength) mailIn.replace(at, kDateLength, "Fecha:<date>");
  }
  return mailIn;
}

// "ARG @ QQ1BBS" at the example's quota of 5: eight routes in two parts.
inline const std::string kExampleTypicalReply =
    "SP QQ4ABC @ QQ1BBS\r\n" + replyTitle("ARG", 1) +
    "\r\n\r\nZARPEL, Servidor de ruteos.\r\n\r\n"
    "Fecha:<date>\r\n"
    "BBS's con ruteo 'ARG' conocidos por QQ2BBS BBS\r\n \r\n"
    "QQ1BBS.#BA.ARG.SOAM\r\nQQ3XYZ.#BA.ARG.SOAM\r\nQQ5XYZ.#SF.ARG.SOAM\r\nQQ6XYZ.#CBA.ARG.SOAM\r\n"
    "QQ7ABC.#MZA.ARG.SOAM\r\n 5  Ruta(s)\r\n\r\n/EX\r\n"
    "SP QQ4ABC @ QQ1BBS\r\n" +
    replyTitle("ARG", 2) +
    "\r\n\r\nZARPEL, Servidor de ruteos.\r\n\r\n"
    "Fecha:<date>\r\n"
    "BBS's con ruteo 'ARG' conocidos por QQ2BBS BBS\r\n \r\n"
    "QQ8DEF.#TUC.ARG.SOAM\r\nQQ9GHI.#CHU.ARG.SOAM\r\nQQ2BBS.#NQN.ARG.SOAM\r\n 3  Ruta(s)\r\n\r\n\r\n"
    " Fin! ( 8 ) rutas encontradas en total\r\n\r\n"
    "Gracias por usar el servidor ZarPel 1.0     73s Xandevo, qq9zzz\r\n/EX\r\n";

// The same with a quota of 3: three parts.
inline const std::string kExampleThreePartReply =
    "SP QQ4ABC @ QQ1BBS\r\n" + replyTitle("ARG", 1) +
    "\r\n\r\nZARPEL, Servidor de ruteos.\r\n\r\n"
    "Fecha:<date>\r\n"
    "BBS's con ruteo 'ARG' conocidos por QQ2BBS BBS\r\n \r\n"
    "QQ1BBS.#BA.ARG.SOAM\r\nQQ3XYZ.#BA.ARG.SOAM\r\nQQ5XYZ.#SF.ARG.SOAM\r\n 3  Ruta(s)\r\n\r\n/EX\r\n"
    "SP QQ4ABC @ QQ1BBS\r\n" +
    replyTitle("ARG", 2) +
    "\r\n\r\nZARPEL, Servidor de ruteos.\r\n\r\n"
    "Fecha:<date>\r\n"
    "BBS's con ruteo 'ARG' conocidos por QQ2BBS BBS\r\n \r\n"
    "QQ6XYZ.#CBA.ARG.SOAM\r\nQQ7ABC.#MZA.ARG.SOAM\r\nQQ8DEF.#TUC.ARG.SOAM\r\n 3  Ruta(s)\r\n\r\n/EX\r\n"
    "SP QQ4ABC @ QQ1BBS\r\n" +
    replyTitle("ARG", 3) +
    "\r\n\r\nZARPEL, Servidor de ruteos.\r\n\r\n"
    "Fecha:<date>\r\n"
    "BBS's con ruteo 'ARG' conocidos por QQ2BBS BBS\r\n \r\n"
    "QQ9GHI.#CHU.ARG.SOAM\r\nQQ2BBS.#NQN.ARG.SOAM\r\n 2  Ruta(s)\r\n\r\n\r\n"
    " Fin! ( 8 ) rutas encontradas en total\r\n\r\n"
    "Gracias por usar el servidor ZarPel 1.0     73s Xandevo, qq9zzz\r\n/EX\r\n";

// "XQZ @ QQ1BBS": a key the table does not hold.
inline const std::string kExampleNoMatchReply =
    "SP QQ4ABC @ QQ1BBS\r\n" + replyTitle("XQZ", 1) +
    "\r\n\r\nZARPEL, Servidor de ruteos.\r\n\r\n"
    "Fecha:<date>\r\n"
    "BBS's con ruteo 'XQZ' conocidos por QQ2BBS BBS\r\n \r\n"
    "Lo siento, no conozco esa ruta.\r\n\r\n\r\n"
    " Fin! ( 0 ) rutas encontradas en total\r\n\r\n"
    "Gracias por usar el servidor ZarPel 1.0     73s Xandevo, qq9zzz\r\n/EX\r\n";

// One run on the example directory and what it must leave.
struct ExampleCase {
  const char* what;
  std::string subject;
  std::optional<std::string> config;  // replaces ZARPel.cfg
  bool removeTable = false;
  int status = 0;
  std::string out;
  std::optional<std::string> mailIn;  // dates taken out; nothing: no "mail.in"
  std::string err;                    // the line on standard error without its line end, or its start
  const char* folder = nullptr;       // made in the directory before the run
};

inline std::vector<ExampleCase> exampleCases() {
  return {
      {"typical request", "ARG @ QQ1BBS", std::nullopt, false, 0, "", std::string(kExampleTypicalReply), ""},
      {"three parts", "ARG @ QQ1BBS", "QQ2BBS\r\nsystem\r\n3\r\n", false, 0, "", std::string(kExampleThreePartReply),
       ""},
      {"no match", "XQZ @ QQ1BBS", std::nullopt, false, 0, "", std::string(kExampleNoMatchReply), ""},
      {"missing table", "ARG @ QQ1BBS", std::nullopt, true, 1, "\x07", notice("QQ2BBS"),
       "zarpel: error 53: File not found"},
      // Q: is on neither host: a path from its root is a missing file, one
      // from its current directory cannot be built.
      {"missing drive, rooted", "ARG @ QQ1BBS", "QQ2BBS\r\nQ:\\SYSTEM\r\n5\r\n", false, 1, "\x07", notice("QQ2BBS"),
       "zarpel: error 53: File not found"},
      // The folder is there only as spelled, its DOS name "ROUTETAB.LES" is
      // not: the table is missing, not its path.
      {"missing table, long folder name", "ARG @ QQ1BBS", "QQ2BBS\r\nroutetables\r\n5\r\n", false, 1, "\x07",
       notice("QQ2BBS"), "zarpel: error 53: File not found", "routetables"},
      {"missing drive, relative", "ARG @ QQ1BBS", "QQ2BBS\r\nQ:SYSTEM\r\n5\r\n", false, 1, "", std::nullopt,
       "zarpel: error 68: Device unavailable"},
  };
}

}  // namespace zarpel::testing
