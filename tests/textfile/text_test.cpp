/*
 * Checks a byte string type whose room is charged to a store of limited size. Each test makes its
 * own store, builds texts in it and compares both the bytes and the figure the store reports as
 * used. codeRaisedBy turns a raised run error into a value, so a refused call can be followed by
 * checks that it changed nothing.
 */
#include "textfile/text.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/run_error_matchers.h"
#include "textfile/text_store.h"

namespace zarpel {
namespace {

using testing::codeRaisedBy;

// A negative count or a start of 0 raises, even where the start lies past the end (mid 9,-1).
// Counts and starts that are too large are cut down to the text: mid 4,9 of five bytes gives DE.
TEST(Text, Parts) {
  TextStore store;
  const Text text(store, "ABCDE");
  struct Row {
    const char* what;
    std::function<Text()> part;
    std::string gives;
    std::optional<Code> raises = std::nullopt;
  };
  const std::vector<Row> rows = {
      {"left -1", [&] { return text.left(-1); }, "", Code::IllegalFunctionCall},
      {"left 0", [&] { return text.left(0); }, ""},
      {"left 3", [&] { return text.left(3); }, "ABC"},
      {"left 5", [&] { return text.left(5); }, "ABCDE"},
      {"left 40000", [&] { return text.left(40000); }, "ABCDE"},
      {"right -1", [&] { return text.right(-1); }, "", Code::IllegalFunctionCall},
      {"right 0", [&] { return text.right(0); }, ""},
      {"right 2", [&] { return text.right(2); }, "DE"},
      {"right 9", [&] { return text.right(9); }, "ABCDE"},
      {"mid 0,1", [&] { return text.mid(0, 1); }, "", Code::IllegalFunctionCall},
      {"mid 1,-1", [&] { return text.mid(1, -1); }, "", Code::IllegalFunctionCall},
      {"mid 9,-1", [&] { return text.mid(9, -1); }, "", Code::IllegalFunctionCall},
      {"mid 1,0", [&] { return text.mid(1, 0); }, ""},
      {"mid 2,3", [&] { return text.mid(2, 3); }, "BCD"},
      {"mid 4,9", [&] { return text.mid(4, 9); }, "DE"},
      {"mid 5,1", [&] { return text.mid(5, 1); }, "E"},
      {"mid 6,1", [&] { return text.mid(6, 1); }, ""},
      {"mid 40000,1", [&] { return text.mid(40000, 1); }, ""},
  };
  // Only the source text is charged here. Each part dies with its round of the loop, so the figure
  // is back at this value for the next row.
  const std::size_t used = store.used();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    std::optional<Text> got;
    EXPECT_EQ(codeRaisedBy([&] { got = row.part(); }), row.raises);
    if (!row.raises) {
      EXPECT_EQ(got->view(), row.gives);
      // A part is a text of its own, with its own room in the store.
      EXPECT_EQ(store.used(), used + TextStore::costOf(row.gives.size()));
    }
  }
  EXPECT_EQ(store.used(), used);
}

// Case, trailing blanks and bytes behind a NUL all matter; the explicit length 3 keeps the NUL
// from ending the literal.
TEST(Text, ComparesByteForByte) {
  TextStore store;
  EXPECT_TRUE(Text(store, "QQ2BBS") == Text(store, "QQ2BBS"));
  EXPECT_FALSE(Text(store, "qq2bbs") == Text(store, "QQ2BBS"));
  EXPECT_FALSE(Text(store, "QQ2BBS ") == Text(store, "QQ2BBS"));
  EXPECT_TRUE(Text(store, std::string("A\0B", 3)) == std::string_view("A\0B", 3));
  EXPECT_FALSE(Text(store, std::string("A\0B", 3)) == "A");
}

// 16384 + 16383 = 32767 just fits; two halves make 32768, one byte over.
TEST(Text, JoinHoldsAtMost32767Bytes) {
  TextStore store;
  const std::string half(16'384, 'A');
  EXPECT_EQ(join(store, half, std::string(16'383, 'B')).length(), Text::kMaxLength);
  EXPECT_EQ(codeRaisedBy([&] { join(store, half, half); }), Code::IllegalFunctionCall);
  EXPECT_EQ(codeRaisedBy([&] { Text(store, std::string(Text::kMaxLength + 1, 'A')); }), Code::IllegalFunctionCall);
  EXPECT_EQ(join(store, "AB", "").view(), "AB");
  EXPECT_EQ(store.used(), 0u);
}

TEST(TextStore, EveryLiveTextHoldsItsRoomUntilItGoes) {
  struct Row {
    std::size_t length;
    std::size_t cost;
  };
  // The cost is the length rounded up to even, plus 2: 3 bytes give 4 + 2 = 6.
  for (const Row row : {Row{0, 2}, Row{1, 4}, Row{2, 4}, Row{3, 6}, Row{32767, 32770}}) {
    SCOPED_TRACE(row.length);
    EXPECT_EQ(TextStore::costOf(row.length), row.cost);
  }

  TextStore store;
  {
    Text a(store, "ABC");
    Text copy = a;
    Text moved = std::move(a);
    // Three objects, two charges: the copy takes 6 bytes of its own, the move hands over those of
    // a, and the emptied a is charged nothing, not even the 2 of an empty text.
    EXPECT_EQ(store.used(), 2 * TextStore::costOf(3));
  }
  EXPECT_EQ(store.used(), 0u);
}

TEST(TextStore, ATextThatDoesNotFitRaises14AndTakesNothing) {
  TextStore store(100);
  Text a(store, std::string(46, 'A'));  // 48
  Text b(store, std::string(46, 'B'));  // 96
  // 4 bytes are left: too few for the 6 of ABC or the 48 of a copy.
  EXPECT_EQ(codeRaisedBy([&] { Text(store, "ABC"); }), Code::OutOfStringSpace);
  EXPECT_EQ(codeRaisedBy([&] { Text copy(a); }), Code::OutOfStringSpace);
  // The new copy needs its room while a still holds the old: 96 + 48 is over 100, and a stays as
  // it was.
  EXPECT_EQ(codeRaisedBy([&] { a = b; }), Code::OutOfStringSpace);
  EXPECT_EQ(a.view(), std::string(46, 'A'));
  EXPECT_EQ(store.used(), 96u);
  Text c(store, "");  // the last 2 bytes hold an empty text
  EXPECT_EQ(store.used(), 98u);
  // The move gives back the 2 bytes of c and takes over the 48 of b, so 98 falls to 96.
  c = std::move(b);
  EXPECT_EQ(store.used(), 96u);
  EXPECT_EQ(c.view(), std::string(46, 'B'));
  // Buffers draw on the same 100 bytes but fail with another code: 96 + 5 is one too many, 96 + 4
  // fills the store exactly.
  EXPECT_EQ(codeRaisedBy([&] { store.takeBuffer(5); }), Code::OutOfMemory);
  store.takeBuffer(4);
  EXPECT_EQ(store.used(), 100u);
}

}  // namespace
}  // namespace zarpel
