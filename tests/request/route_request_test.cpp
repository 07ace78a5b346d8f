#include "request/route_request.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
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

constexpr const char* kField1 = "SP ZARPEL < QQ4ABC";
constexpr const char* kField2 = "ARG @ QQ1BBS";

class ParseRequestTest : public ::testing::Test {
 protected:
  // The request is assigned only once parseRequest has returned, so after a raise it still holds
  // what the caller passed in.
  std::optional<Code> parse(const std::string& field1, const std::string& field2, RouteRequest& request) {
    const Text one(store, field1);
    const Text two(store, field2);
    return codeRaisedBy([&] { request = parseRequest(store, one, two, bbsCall); });
  }

  // Room for fields of the longest length a text may have, so that only the
  // scans' own limits show.
  TextStore store{4 * Text::kMaxLength};
  // Built from store, so it must stay declared after it: members are initialised in order of
  // declaration.
  const Text bbsCall{store, "QQ2BBS"};
};

// The key runs to the first blank from position 2 on, so " ARG @ QQ1BBS" gives " ARG" and two
// blanks give a key of one blank. A line end in the field raises IllegalFunctionCall; without one,
// a field shorter than two characters raises Overflow. Where no usable reply BBS follows the key,
// bbsCall takes its place.
TEST_F(ParseRequestTest, RouteKeyAndReplyBbs) {
  struct Row {
    std::string field2;
    std::string routeKey;
    std::string replyBbs;
    std::optional<Code> raises = std::nullopt;
  };
  const std::vector<Row> rows = {
      {"ARG @ QQ1BBS", "ARG", "QQ1BBS"},
      {"EU @ QQ1BBS", "EU", "QQ1BBS"},
      {"EUROPA @ QQ1BBS", "EUROPA", "QQ1BBS"},
      {"ARG  @  QQ1BBS", "ARG", "QQ1BBS"},
      {"ARG @ QQ1BBS.#BA.ARG.SOAM", "ARG", "QQ1BBS.#BA.ARG.SOAM"},
      {"ARG QQ1BBS", "ARG", "QQ1BBS"},
      {"ARG @QQ1BBS", "ARG", "QQ1BBS"},
      // Only an address of the first word reaches the address line.
      {"ARG @ QQ1BBS more", "ARG", "QQ1BBS"},
      {"ARG @ @QQ1BBS", "ARG", "QQ2BBS"},
      {"ARG @ QQ1BBS < QQ9SYS", "ARG", "QQ1BBS"},
      {"ARG @ QQ1BBS $QQDUP1", "ARG", "QQ1BBS"},
      {"ARG @ QQ1BBS por favor", "ARG", "QQ1BBS"},
      {"ARG @ QQ1BBS.#CAPITAL.ARG", "ARG", "QQ1BBS"},
      {"ARG @ QQ1BBS.", "ARG", "QQ1BBS"},
      {"ARG < QQ9SYS", "ARG", "QQ2BBS"},
      {"ARG $X1", "ARG", "QQ2BBS"},
      {"arg @ qq1bbs", "arg", "qq1bbs"},
      {" ARG @ QQ1BBS", " ARG", "QQ1BBS"},
      {"ARG", "ARG", "QQ2BBS"},
      {"ARG @", "ARG", "QQ2BBS"},
      {"ARG @   ", "ARG", "QQ2BBS"},
      {"ARG@QQ1BBS", "ARG@QQ1BBS", "QQ2BBS"},
      {"AR\tG @ QQ1BBS", "AR\tG", "QQ1BBS"},
      {"A B", "A", "B"},
      {"AB", "AB", "QQ2BBS"},
      {"A ", "A", "QQ2BBS"},
      {"  ", " ", "QQ2BBS"},
      {"A", "", "", Code::Overflow},
      {"", "", "", Code::Overflow},
      {"ARG @ QQ1BBS\r\nuser text", "", "", Code::IllegalFunctionCall},
      {"ARG @ QQ1BBS\n", "", "", Code::IllegalFunctionCall},
      {"ARG\r", "", "", Code::IllegalFunctionCall},
      {"\n", "", "", Code::IllegalFunctionCall},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE("field 2 '" + row.field2 + "'");
    RouteRequest request;
    EXPECT_EQ(parse(kField1, row.field2, request), row.raises);
    if (!row.raises) {
      EXPECT_EQ(request.routeKey, row.routeKey);
      EXPECT_EQ(request.replyBbs, row.replyBbs);
      EXPECT_EQ(request.sender, "QQ4ABC");
    }
  }
}

// The sender is cut by position, not by the '<': it starts at character 13 and runs through the
// first blank, which it keeps. So "SP ZARPEL <QQ4ABC" loses its first Q, and with a blank too many
// the sender is that blank alone. A field that ends sooner gives an empty sender.
TEST_F(ParseRequestTest, Sender) {
  struct Row {
    std::string field1;
    std::string sender;
    std::optional<Code> raises = std::nullopt;
  };
  const std::string prefix = "SP ZARPEL < ";
  // With the 12 characters of the prefix, 32743 Qs make a field of 32755, and 32755 + 12 = 32767
  // still fits; one more Q gives 32768. The row with a blank after its first Q is longer still but
  // passes, as the scan stops there.
  const std::vector<Row> rows = {
      {"SP ZARPEL < QQ4ABC", "QQ4ABC"},
      {"SP ZARPEL < QQ4ABC @ QQ1BBS", "QQ4ABC "},
      {"SP ZARPEL <  QQ4ABC", " "},
      {"SP ZARPEL <QQ4ABC", "Q4ABC"},
      {"SP ZARPEL < Q", "Q"},
      {"SP ZARPEL < ", ""},
      {"SP ZARPEL <", ""},
      {"X", ""},
      {"SP ZARPEL < qq4abc", "qq4abc"},
      {"SP ZARPEL < QQ4\tABC", "QQ4\tABC"},
      // Position i + 12 is a 16-bit sum: the scan of a field that no blank
      // ends overflows once i reaches 32756.
      {prefix + std::string(32743, 'Q'), std::string(32743, 'Q')},
      {prefix + std::string(32744, 'Q'), "", Code::Overflow},
      {prefix + "Q " + std::string(32744, 'Q'), "Q "},
      {"", "", Code::Overflow},
      {"SP ZARPEL < QQ4ABC\r", "", Code::IllegalFunctionCall},
      {"SP ZARPEL\n< QQ4ABC", "", Code::IllegalFunctionCall},
  };
  for (const Row& row : rows) {
    // The length tells the two long rows apart, whose first 40 characters are the same.
    SCOPED_TRACE("field 1 of " + std::to_string(row.field1.size()) + " '" + row.field1.substr(0, 40) + "'");
    RouteRequest request;
    EXPECT_EQ(parse(row.field1, kField2, request), row.raises);
    if (!row.raises) {
      EXPECT_EQ(request.sender, row.sender);
      EXPECT_EQ(request.routeKey, "ARG");
    }
  }
}

TEST_F(ParseRequestTest, KeyScanFailsFirst) {
  RouteRequest request;
  EXPECT_EQ(parse("", "A", request), Code::Overflow);
  // Either field would fail alone: the carriage return in field 1 with IllegalFunctionCall, the
  // single character in field 2 with Overflow. The code expected here is field 1's.
  EXPECT_EQ(parse("SP\r", "A", request), Code::IllegalFunctionCall);
}

TEST(ReadRequest, FirstThreeFields) {
  struct Row {
    const char* what;
    std::optional<std::string> file;  // nothing: no request file
    std::string path;
    std::string field1;
    std::string field2;
    std::optional<Code> raises = std::nullopt;
  };
  const std::string path = "C:\\BBS\\REQ.IN";
  const std::vector<Row> rows = {
      {"CR LF lines", "SP ZARPEL < QQ4ABC\r\nARG @ QQ1BBS\r\nbody\r\n", path, kField1, kField2},
      {"LF lines", "SP ZARPEL < QQ4ABC\nARG @ QQ1BBS\nbody\n", path, kField1, kField2},
      {"third field without line end", "SP ZARPEL < QQ4ABC\nARG @ QQ1BBS\nbody", path, kField1, kField2},
      {"a comma in the subject", "SP ZARPEL < QQ4ABC\nARG, EU @ QQ1BBS\n", path, kField1, "ARG"},
      {"a quote closed in the body", "SP ZARPEL < QQ4ABC\n\"ARG @ QQ1BBS\nbody\" ,x\nmore\n", path, kField1,
       "ARG @ QQ1BBS\nbody"},
      {"a quote never closed", "SP ZARPEL < QQ4ABC\n\"ARG @ QQ1BBS\nbody\n", path, "", "", Code::InputPastEndOfFile},
      {"two fields", "SP ZARPEL < QQ4ABC\nARG @ QQ1BBS\n", path, "", "", Code::InputPastEndOfFile},
      {"empty file", "", path, "", "", Code::InputPastEndOfFile},
      {"no file", std::nullopt, path, "", "", Code::FileNotFound},
      {"no directory", std::nullopt, "C:\\NONE\\REQ.IN", "", "", Code::PathNotFound},
      {"a tab for a path", std::nullopt, "\t", "", "", Code::BadFileName},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    FakePlatform fake;
    fake.memory.setCurrentDirectory("\\BBS");
    if (row.file) fake.memory.addFile(path, *row.file);
    TextFileStack stack(fake);
    FieldReader& reader = stack.reader;
    std::pair<Text, Text> fields;
    const std::optional<RunError> error = errorRaisedBy([&] { fields = readRequest(reader, row.path); });
    EXPECT_EQ(error ? std::optional(error->code()) : std::nullopt, row.raises);
    // A missing request is the sysop's to hear of.
    EXPECT_EQ(error && error->asksForNotice(), row.raises == Code::FileNotFound);
    if (!row.raises) {
      EXPECT_EQ(fields.first, row.field1);
      EXPECT_EQ(fields.second, row.field2);
      EXPECT_EQ(fake.memory.openHandles(), 0);
      EXPECT_EQ(codeRaisedBy([&] { reader.atEnd(1); }), Code::BadFileNameOrNumber);
    }
  }
}

// The example request is what the README tells sysops to try by hand, so it
// must stay a file the intake reads as the BBS's own.
TEST(ReadRequest, TheExampleRequestFile) {
  // Binary mode keeps the mixed LF and CR LF bytes as they are on hosts that translate line ends.
  std::ifstream in(ZARPEL_SOURCE_DIR "/examples/request.in", std::ios::binary);
  ASSERT_TRUE(in) << "examples/request.in cannot be read";
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // The shape the BBS writes: LF after its own two lines, the user's text
  // with CR LF, then LF and /EX.
  ASSERT_EQ(bytes, "SP ZARPEL < QQ4ABC\nARG @ QQ1BBS\nHola, que rutas conocen?\r\n\n/EX\n");

  FakePlatform fake;
  fake.memory.setCurrentDirectory("\\BBS");
  fake.memory.addFile("C:\\BBS\\L_SERV01.IN", bytes);
  TextFileStack stack(fake);
  TextStore& store = stack.store;
  FieldReader& reader = stack.reader;
  const Text bbsCall(store, "QQ2BBS");
  RouteRequest request;
  const auto run = [&] {
    // The lower-case name must find the upper-case entry added above.
    const auto [field1, field2] = readRequest(reader, "C:\\BBS\\l_serv01.in");
    request = parseRequest(store, field1, field2, bbsCall);
  };
  ASSERT_EQ(codeRaisedBy(run), std::nullopt);
  EXPECT_EQ(request.sender, "QQ4ABC");
  EXPECT_EQ(request.routeKey, "ARG");
  EXPECT_EQ(request.replyBbs, "QQ1BBS");
  EXPECT_EQ(fake.memory.openHandles(), 0);
}

}  // namespace
}  // namespace zarpel
