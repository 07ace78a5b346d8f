#include "request/server_config.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "failure/break_poll.h"
#include "support/fake_platform.h"
#include "support/run_error_matchers.h"
#include "support/text_file_stack.h"
#include "textfile/line_writer.h"
#include "textfile/open_files.h"
#include "textfile/text_store.h"

namespace zarpel {
namespace {

using testing::codeRaisedBy;
using testing::errorRaisedBy;
using testing::FakePlatform;
using testing::TextFileStack;

// The three values are expected after a raise too: what was read before the failure stays in the
// config.
struct Row {
  const char* what;
  std::optional<std::string> file;  // nothing: no configuration file
  std::string bbsCall;
  std::string dataDir;
  std::int16_t maxPerPart;
  std::optional<Code> raises = std::nullopt;
};

// Only the first two lines, so that a row can add its own quota line. Alone it is a file that ends
// too early.
constexpr const char* kUsual = "QQ2BBS\r\nC:\\BBS\\SYSTEM\r\n";

TEST(ReadConfig, Lines) {
  const std::string usual = kUsual;
  const std::vector<Row> rows = {
      {"usual file", usual + "20\r\n", "QQ2BBS", "C:\\BBS\\SYSTEM", 20},
      {"one line with commas", "QQ2BBS,C:\\BBS\\SYSTEM,20\r\n", "QQ2BBS", "C:\\BBS\\SYSTEM", 20},
      {"LF line ends", "QQ2BBS\nC:\\BBS\\SYSTEM\n20\n", "QQ2BBS", "C:\\BBS\\SYSTEM", 20},
      {"blanks do not separate text fields", "QQ2BBS C:\\BBS\\SYSTEM 20\r\nC:\\RT\r\n5\r\n",
       "QQ2BBS C:\\BBS\\SYSTEM 20", "C:\\RT", 5},
      {"empty first line shifts the rest", "\r\n" + usual + "20\r\n", "", "QQ2BBS", 0},
      {"blanks around values go", "  QQ2BBS  \r\n C:\\BBS\\SYSTEM \r\n 20 \r\n", "QQ2BBS", "C:\\BBS\\SYSTEM", 20},
      {"quoted value keeps blanks and commas", "\" QQ2BBS \"\r\n\"C:\\MY DIR, 2\"\r\n20\r\n", " QQ2BBS ",
       "C:\\MY DIR, 2", 20},
      {"trailing tab stays", "QQ2BBS\r\nC:\\BBS\\SYSTEM\t\r\n20\r\n", "QQ2BBS", "C:\\BBS\\SYSTEM\t", 20},
      {"comments", "QQ2BBS ; local BBS\r\nC:\\BBS\\SYSTEM\r\n20 parts\r\n", "QQ2BBS ; local BBS", "C:\\BBS\\SYSTEM",
       20},
      {"case kept", "qq2bbs\r\nc:\\bbs\\system\r\n20\r\n", "qq2bbs", "c:\\bbs\\system", 20},
      {"quota 0", usual + "0\r\n", "QQ2BBS", "C:\\BBS\\SYSTEM", 0},
      {"quota -5", usual + "-5\r\n", "QQ2BBS", "C:\\BBS\\SYSTEM", -5},
      {"quota abc", usual + "abc\r\n", "QQ2BBS", "C:\\BBS\\SYSTEM", 0},
      {"quota empty line", usual + "\r\n", "QQ2BBS", "C:\\BBS\\SYSTEM", 0},
      {"quota 2.5", usual + "2.5\r\n", "QQ2BBS", "C:\\BBS\\SYSTEM", 2},
      {"quota 40000", usual + "40000\r\n", "QQ2BBS", "C:\\BBS\\SYSTEM", 0, Code::Overflow},
      {"lines after the third", usual + "20\r\nMORE\r\n,,\r\n", "QQ2BBS", "C:\\BBS\\SYSTEM", 20},
      {"Ctrl-Z at the end", usual + "20\r\n\x1a", "QQ2BBS", "C:\\BBS\\SYSTEM", 20},
      {"no line end after the third", usual + "20", "QQ2BBS", "C:\\BBS\\SYSTEM", 20},
      {"two lines", usual, "QQ2BBS", "C:\\BBS\\SYSTEM", 0, Code::InputPastEndOfFile},
      {"last line only blanks", usual + "   ", "QQ2BBS", "C:\\BBS\\SYSTEM", 0, Code::InputPastEndOfFile},
      {"empty file", "", "", "", 0, Code::InputPastEndOfFile},
      {"no file", std::nullopt, "", "", 0, Code::FileNotFound},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    FakePlatform fake;
    fake.memory.setCurrentDirectory("\\BBS");
    if (row.file) fake.memory.addFile("C:\\BBS\\ZARPEL.CFG", *row.file);
    TextFileStack stack(fake);
    FieldReader& reader = stack.reader;
    ServerConfig config;
    const std::optional<RunError> error = errorRaisedBy([&] { readConfig(reader, config, IfMissing::NoticeToSysop); });
    EXPECT_EQ(error ? std::optional(error->code()) : std::nullopt, row.raises);
    // Only a missing file asks for the notice.
    EXPECT_EQ(error && error->asksForNotice(), row.raises == Code::FileNotFound);
    EXPECT_EQ(config.bbsCall, row.bbsCall);
    EXPECT_EQ(config.dataDir, row.dataDir);
    EXPECT_EQ(config.maxPerPart, row.maxPerPart);
    if (!row.raises) {
      EXPECT_EQ(fake.memory.openHandles(), 0);
      EXPECT_EQ(codeRaisedBy([&] { reader.atEnd(1); }), Code::BadFileNameOrNumber);
    }
  }
}

// The file is looked for in the current directory, whatever the case of its
// entry there; a directory of that name is refused.
TEST(ReadConfig, FileInTheCurrentDirectory) {
  struct Place {
    const char* what;
    const char* path;
    bool directory;
    std::optional<Code> raises;
  };
  const std::vector<Place> places = {
      {"lower case entry", "C:\\BBS\\zarpel.cfg", false, std::nullopt},
      {"mixed case entry", "C:\\BBS\\ZARPel.cfg", false, std::nullopt},
      {"in another directory", "C:\\ZARPEL.CFG", false, Code::FileNotFound},
      {"a directory of that name", "C:\\BBS\\ZARPEL.CFG", true, Code::PathFileAccessError},
  };
  for (const Place& place : places) {
    SCOPED_TRACE(place.what);
    FakePlatform fake;
    fake.memory.setCurrentDirectory("\\BBS");
    if (place.directory) fake.memory.addDirectory(place.path);
    else fake.memory.addFile(place.path, std::string(kUsual) + "20\r\n");
    TextFileStack stack(fake);
    FieldReader& reader = stack.reader;
    ServerConfig config;
    EXPECT_EQ(codeRaisedBy([&] { readConfig(reader, config, IfMissing::NoticeToSysop); }), place.raises);
    EXPECT_EQ(config.maxPerPart, place.raises ? 0 : 20);
  }
}

// A run that only looks at the configuration asks for no notice when it is
// missing.
TEST(ReadConfig, AsksForTheNoticeOnlyWhenTold) {
  for (const IfMissing ifMissing : {IfMissing::Fail, IfMissing::NoticeToSysop}) {
    SCOPED_TRACE(static_cast<int>(ifMissing));
    FakePlatform fake;
    fake.memory.setCurrentDirectory("\\BBS");
    TextFileStack stack(fake);
    ServerConfig config;
    const std::optional<RunError> error = errorRaisedBy([&] { readConfig(stack.reader, config, ifMissing); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), Code::FileNotFound);
    EXPECT_EQ(error->asksForNotice(), ifMissing == IfMissing::NoticeToSysop);
  }
}

}  // namespace
}  // namespace zarpel
