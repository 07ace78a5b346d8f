/*
 * Checks how makeDosName turns a name as written into a full upper-case path with its drive, or
 * refuses it with an error code. Tables of rows go to check(), which gives each row a fresh
 * in-memory file system with that row's current directory and compares the code and, on success,
 * the path. The kept spelling and the device names are tested directly, since check() looks at
 * neither.
 */
#include "textfile/dos_name.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/memory_file_system.h"
#include "support/run_error_matchers.h"

namespace zarpel {
namespace {

using testing::codeRaisedBy;
using testing::MemoryFileSystem;

struct Row {
  std::string name;
  std::string path;  // the full path, or empty when `raises`
  std::optional<Code> raises = std::nullopt;
  std::string currentDir = "\\BBS";
};

void check(const std::vector<Row>& rows) {
  for (const Row& row : rows) {
    SCOPED_TRACE("name '" + row.name + "' in '" + row.currentDir + "'");
    MemoryFileSystem files;
    files.setCurrentDirectory(row.currentDir);
    DosName made;
    EXPECT_EQ(codeRaisedBy([&] { made = makeDosName(row.name, files); }), row.raises);
    // A refused name leaves `made` as it was constructed, so its fields mean something only in
    // rows that expect a path.
    if (!row.raises) {
      EXPECT_FALSE(made.device);
      EXPECT_EQ(made.file.path, row.path);
    }
  }
}

const Code k64 = Code::BadFileName;
const Code k68 = Code::DeviceUnavailable;

TEST(DosName, DrivesAndTheCurrentDirectory) {
  // "d:\x.txt" starts at a root and needs no current directory; "D:x.txt" depends on one for a
  // drive other than C: and is refused. A '/' in the name is kept as a separator, not turned into
  // '\'.
  check({
      {"hroute.sys", "C:\\BBS\\HROUTE.SYS"},
      {"C:\\BBS\\SYSTEM\\hroute.sys", "C:\\BBS\\SYSTEM\\HROUTE.SYS"},
      {"c:x.txt", "C:\\BBS\\X.TXT"},
      {"\\x.txt", "C:\\X.TXT"},
      {"/bbs/system/x", "C:/BBS/SYSTEM/X"},
      {"sub/x", "C:\\BBS\\SUB/X"},
      {"d:\\x.txt", "D:\\X.TXT"},
      {"D:x.txt", "", k68},
      {"D:", "", k68},
      {"x", "C:\\X", std::nullopt, "\\"},
      {"x", "C:\\BBS\\X", std::nullopt, "\\bbs\\"},
      {"x", "C:\\HOME\\ZAR PEL\\X", std::nullopt, "\\home\\zar pel"},
      // The host's directory goes in unchecked, long names and odd bytes included.
      {"x", "C:\\MY+DIR\\LONGDIRECTORY\\X", std::nullopt, "\\My+Dir\\LongDirectory"},
  });
}

TEST(DosName, DotComponents) {
  check({
      {".\\x", "C:\\BBS\\X"},
      {"a\\.\\x", "C:\\BBS\\A\\X"},
      {"..\\x", "C:\\X"},
      {"a\\..\\x", "C:\\BBS\\X"},
      {"c:\\a\\b\\..\\..\\x", "C:\\X"},
      {"c:\\bbs\\..", "C:\\"},
      {"..", "C:\\"},
      {"c:\\bbs\\.", "C:\\BBS"},
      {"..\\..\\x", "", k64},
      {"\\..\\x", "", k64},
      {"...", "", k64},
      {"a\\...\\x", "", k64},
      {"..x", "", k64},
      {"..\\..x", "", k64},
  });
}

TEST(DosName, ForbiddenCharacters) {
  std::vector<Row> rows;
  for (char c : std::string("\"+,:;<=>[]|\t\x01\x1f\x7f\x80\xe9\xff")) {
    // Each character is tried in the last component and in a directory above it. The colon comes
    // third in "ab:c.txt", so it cannot pass for the one behind a drive letter.
    rows.push_back({std::string("ab") + c + "c.txt", "", k64});
    rows.push_back({std::string("c:\\a") + c + "b\\x.txt", "", k64});
  }
  check(rows);
  check({
      {"a b.t x", "C:\\BBS\\A B.T X"},
      {" a.txt ", "C:\\BBS\\ A.TXT "},
      {"\xe9.txt", "", k64},
      {"c:\\a\\x:", "", k64},
      {"\t", "", k64},
  });
}

TEST(DosName, WildcardsOnlyBeforeTheLastComponent) {
  check({
      {"*.sys", "", k64},
      {"route?.sys", "", k64},
      {"c:\\bbs\\*", "", k64},
      {"sys*\\x.sys", "C:\\BBS\\SYS*\\X.SYS"},
      {"c:\\?\\x", "C:\\?\\X"},
  });
}

TEST(DosName, BaseNameOfNineCharactersGetsAPoint) {
  // Only a component without a point of its own is split after eight characters: "longdirname"
  // becomes "LONGDIRN.AME", but "abcdefghij.txt" is refused.
  check({
      {"abcdefgh.txt", "C:\\BBS\\ABCDEFGH.TXT"},
      {"abcdefghi", "C:\\BBS\\ABCDEFGH.I"},
      {"abcdefghij", "C:\\BBS\\ABCDEFGH.IJ"},
      {"longdirname\\x", "C:\\BBS\\LONGDIRN.AME\\X"},
      {"a.longextension", "C:\\BBS\\A.LONGEXTENSION"},
      {"abcdefghij.txt", "", k64},
      {"abcdefghi.", "", k64},
      {"a.b.c", "", k64},
      {"a..b", "", k64},
      {"a.b.c\\x", "", k64},
  });
}

TEST(DosName, SpellingKeepsTheCaseAndLeavesOutTheInsertedPoint) {
  MemoryFileSystem files;
  files.setCurrentDirectory("\\Bbs");
  const DosName made = makeDosName("Route.Sys", files);
  EXPECT_EQ(made.file.path, "C:\\BBS\\ROUTE.SYS");
  EXPECT_EQ(made.file.spelling, "C:\\Bbs\\Route.Sys");
  const DosName shortName = makeDosName("sub\\Abcdefghij", files);
  // The path holds the point put in after eight letters; the spelling shows the name as the caller
  // and the current directory wrote it.
  EXPECT_EQ(shortName.file.path, "C:\\BBS\\SUB\\ABCDEFGH.IJ");
  EXPECT_EQ(shortName.file.spelling, "C:\\Bbs\\sub\\Abcdefghij");
}

TEST(DosName, PathOfAtMost129Characters) {
  // "\ABCDEFG" is eight characters; fifteen of them and the drive make 122.
  std::string fifteen;
  for (int i = 0; i < 15; ++i) fifteen += "\\ABCDEFG";
  const std::string relative = fifteen.substr(1);  // behind "C:\BBS\" it makes 126
  // Pairs of rows sit on either side of the limit: 122 and the seven characters of "\ABCDEF" make
  // 129 and pass, one letter more makes 130 and fails. In the rows with "..", the fifteenth
  // directory drops out first, leaving 114, and "\ABCDEFGH.IJKLM" adds 15, which is 129 again.
  check({
      {"C:" + fifteen + "\\ABCDEF", "C:" + fifteen + "\\ABCDEF"},
      {"C:" + fifteen + "\\ABCDEFG", "", k64},
      {relative + "\\AB", "C:\\BBS\\" + relative + "\\AB"},
      {relative + "\\ABC", "", k64},
      // The point the rules insert counts.
      {"C:" + fifteen + "\\..\\ABCDEFGHIJKLM", "C:" + fifteen.substr(0, 112) + "\\ABCDEFGH.IJKLM"},
      {"C:" + fifteen + "\\..\\ABCDEFGHIJKLMN", "", k64},
      // So does the current directory.
      {"X", "", k64, "\\" + std::string(125, 'D')},
      {"X", "C:\\" + std::string(124, 'D') + "\\X", std::nullopt, "\\" + std::string(124, 'D')},
  });
}

TEST(DosName, DeviceNamesStayAsWritten) {
  MemoryFileSystem files;
  for (std::string name : {"KYBD:", "scrn:", "CONS:", "com1:", "COM2:", "LPT1:", "lpt2:", "LPT3:x", "PIPE:"}) {
    SCOPED_TRACE(name);
    const DosName made = makeDosName(name, files);
    EXPECT_TRUE(made.device);
    EXPECT_EQ(made.file.path, name);
  }
  // The colon is what makes a device: "COM1" alone is a disk file, and a name not in the list
  // above fails on its colon.
  check({
      {"COM3:", "", k64},
      {"COM1", "C:\\BBS\\COM1"},
      {"XCOM1:", "", k64},
  });
}

}  // namespace
}  // namespace zarpel
