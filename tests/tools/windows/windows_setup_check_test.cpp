// zarpel-try.exe's setup check on a Windows BBS laid out as the guide has it:
// INIT.SRV and zarpel.exe in the BBS's SYSTEM folder, ZARPel.cfg and
// MAIL.IN in its working folder, the route table in SYSTEM.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/disk_bbs.h"
#include "support/windows/windows_e2e_run.h"
#include "tools/init_srv_check.h"

namespace zarpel::testing {
namespace {

namespace fs = std::filesystem;

struct WindowsBbs {
  explicit WindowsBbs(const std::string& folder = "FBB") : folder_(folder) {
    bbs_.write(folder_ + "\\SYSTEM\\HROUTE.SYS", "V QQ3XYZ.#BA.ARG.SOAM\r\nV QQ5XYZ.#SF.ARG.SOAM\r\n");
    fs::copy_file(ZARPEL_BINARY, bbs_.path(folder_ + "\\SYSTEM\\zarpel.exe"));
    config("QQ2BBS\r\nSYSTEM\r\n20\r\n");
    initSrv(initLines());
  }
  std::vector<std::string> initLines() const {
    return {"# INIT.SRV of the BBS",
            "#",
            "# Path and filename for import-file",
            bbs_.path(folder_ + "\\MAIL.IN"),
            "#",
            "# Servers: name, program, description",
            "REQDIR REQDIR Request directory-listings",
            "ZARPEL ZARPEL Route requests",
            "WP ****** White pages"};
  }
  void initSrv(const std::vector<std::string>& lines) const {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    bbs_.write(folder_ + "\\SYSTEM\\INIT.SRV", text);
  }
  void config(const std::string& bytes) const { bbs_.write(folder_ + "\\ZARPel.cfg", bytes); }
  ExeResult check() const {
    return runExe(" --check \"" + bbs_.path(folder_ + "\\SYSTEM\\INIT.SRV") + "\"", bbs_.root(), ZARPEL_TRY_BINARY);
  }

  DiskBbs bbs_;
  std::string folder_;
};

std::function<void(WindowsBbs&)> withLine(std::size_t at, std::string line) {
  return [at, line](WindowsBbs& t) {
    std::vector<std::string> lines = t.initLines();
    lines[at] = line;
    t.initSrv(lines);
  };
}

TEST(WindowsInitSrv, IsReadAsTheBbsReadsIt) {
  const tool::InitSrv init = tool::readInitSrv(
      "# Path and filename for import-file\r\n"
      "  C:\\FBB\\MAIL.IN  \r\n"
      "# Servers\r\n"
      "\r\n"
      "REQDIR REQDIR Request directory-listings\r\n"
      "zarpel zarpel Route requests\r\n");
  EXPECT_EQ(init.import, "C:\\FBB\\MAIL.IN");
  EXPECT_EQ(init.importLine, 2u);
  ASSERT_EQ(init.servers.size(), 2u);
  EXPECT_EQ(init.servers[1].name, "ZARPEL");
  EXPECT_EQ(init.servers[1].program, "zarpel");
  EXPECT_EQ(init.servers[1].line, 6u);
}

TEST(WindowsSetupCheck, EachSetupGetsItsVerdict) {
  struct Row {
    const char* what;
    std::function<void(WindowsBbs&)> change;
    unsigned long status;
    const char* kind;
    std::string said;
  };
  const std::vector<Row> rows = {
      {"the guide's layout", [](WindowsBbs&) {}, 0, "ok    ", "answered with 1 message that the BBS would store whole"},
      {"the table named from the drive's root",
       [](WindowsBbs& t) { t.config("QQ2BBS\r\n" + t.bbs_.path("FBB\\SYSTEM") + "\r\n20\r\n"); }, 0, "ok    ",
       "HROUTE.SYS: the route table"},
      {"a call with an SSID", [](WindowsBbs& t) { t.config("QQ2BBS-1\r\nSYSTEM\r\n20\r\n"); }, 0, "note  ",
       "which the BBS does not take as a callsign"},
      {"an existing MAIL.IN", [](WindowsBbs& t) { t.bbs_.write("FBB\\MAIL.IN", "SP QQ0OLD\r\nold\r\n"); }, 0, "ok    ",
       "MAIL.IN: the server appends to it"},
      {"no ZARPEL in the list of servers", withLine(7, "REQFIL REQFIL Files"), 1, "FAIL  ",
       "no line of the list of servers at the end of INIT.SRV declares ZARPEL"},
      {"ZARPEL before the last comment, outside the list",
       [](WindowsBbs& t) {
         std::vector<std::string> lines = t.initLines();
         lines[7] = "# the end";
         lines.insert(lines.begin() + 2, "ZARPEL ZARPEL Route requests");
         t.initSrv(lines);
       },
       1, "FAIL  ", "declares ZARPEL"},
      {"a built-in name", withLine(7, "ZARPEL ****** Route requests"), 1, "FAIL  ", "names no program of its own"},
      {"a program the BBS cannot find", withLine(7, "ZARPEL ZARPEL2 Route requests"), 1, "FAIL  ",
       "ZARPEL2: not found"},
      {"an import file that is not MAIL.IN", [](WindowsBbs& t) { withLine(3, t.bbs_.path("FBB\\IMPORT.TXT"))(t); }, 1,
       "FAIL  ", "the server appends only to MAIL.IN"},
      {"a folder as the import file", [](WindowsBbs& t) { withLine(3, t.bbs_.path("FBB\\SYSTEM"))(t); }, 1, "FAIL  ",
       "a folder, which the BBS cannot import"},
      {"no import line: the BBS's default \\FBB\\MAIL.in", withLine(2, "# no import file"), 1, "note  ",
       "INIT.SRV gives no import file"},
      {"no ZARPel.cfg", [](WindowsBbs& t) { t.bbs_.remove("FBB\\ZARPel.cfg"); }, 1, "FAIL  ", "no ZARPel.cfg in"},
      {"another table folder", [](WindowsBbs& t) { t.config("QQ2BBS\r\nTABLES\r\n20\r\n"); }, 1, "FAIL  ",
       "there is no such folder"},
      {"no route table", [](WindowsBbs& t) { t.bbs_.remove("FBB\\SYSTEM\\HROUTE.SYS"); }, 1, "FAIL  ",
       "no HROUTE.SYS in"},
      {"a folder named MAIL.IN", [](WindowsBbs& t) { t.bbs_.makeDirectory("FBB\\MAIL.IN"); }, 1, "FAIL  ",
       "a folder, which the BBS cannot import"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    WindowsBbs fresh;
    row.change(fresh);
    const ExeResult result = fresh.check();
    EXPECT_EQ(result.status, row.status) << result.out << result.err;
    EXPECT_EQ(result.out.find("FAIL  ") == std::string::npos, row.status == 0) << result.out;
    const std::size_t at = result.out.find(row.said);
    EXPECT_NE(at, std::string::npos) << result.out;
    if (at != std::string::npos) {
      EXPECT_EQ(result.out.rfind(row.kind, at), result.out.rfind('\n', at) + 1) << result.out;
    }
    EXPECT_FALSE(fresh.bbs_.read("FBB\\mail.in") && row.status == 0 && std::string(row.what) == "the guide's layout")
        << "the BBS's folder is not written";
  }
}

// A working folder whose name holds a blank: the request paths the BBS
// hands over hold it too, and the server takes them as they come.
TEST(WindowsSetupCheck, AFolderWithABlankLinesUp) {
  WindowsBbs bbs("A B");
  const ExeResult result = bbs.check();
  EXPECT_EQ(result.status, 0u) << result.out;
  EXPECT_NE(result.out.find("answered with 1 message that the BBS would store whole"), std::string::npos) << result.out;
  // Once the BBS has written a request there.
  bbs.bbs_.write("A B\\W_SERV03.IN", "SP ZARPEL < QQ4ABC\r\nARG\r\nHola\r\n\r\n/EX\r\n");
  const ExeResult again = bbs.check();
  EXPECT_EQ(again.status, 0u) << again.out;
  EXPECT_NE(again.out.find("A B\\W_SERV03.IN, are taken by the server"), std::string::npos) << again.out;
}

}  // namespace
}  // namespace zarpel::testing
