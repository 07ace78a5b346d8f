/*
 * Feeds raw field texts to convertInteger and compares the 16-bit result, or the code it raises,
 * with a row of a table. check runs a whole table with EXPECT macros and a trace of the raw text,
 * so a failing row is named and the rows behind it still run.
 */
#include "textfile/integer_field.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "support/run_error_matchers.h"

namespace zarpel {
namespace {

using testing::codeRaisedBy;

struct Row {
  std::string_view raw;
  std::int16_t value;
  std::optional<Code> raises = std::nullopt;
};

void check(const std::vector<Row>& rows) {
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << "raw '" << row.raw << "'");
    std::int16_t got = 0;
    EXPECT_EQ(codeRaisedBy([&] { got = convertInteger(row.raw); }), row.raises);
    // On a raising row the value column is filler and is not compared.
    if (!row.raises) {
      EXPECT_EQ(got, row.value);
    }
  }
}

TEST(ConvertInteger, Decimal) {
  check({
      {" 12 ", 12},
      {"-7", -7},
      {"+7", 7},
      {"abc", 0},
      {"", 0},
      {"-", 0},
      {"12abc", 12},
      {"\t \n7", 7},
      {"1\t2", 12},
      {"1 2", 12},
      {"- 5", -5},
      {"32767", 32767},
      {"-32768", -32768},
      {"032767", 32767},
      {"32768", 0, Code::Overflow},
      {"-32769", 0, Code::Overflow},
      {"40000", 0, Code::Overflow},
      {"99999999999999999999", 0, Code::Overflow},
  });
}

TEST(ConvertInteger, RealsRoundHalfToEven) {
  check({
      {"1.5", 2},
      {"2.5", 2},
      {"-2.5", -2},
      {"3.5", 4},
      {"0.5", 0},
      {".51", 1},
      {"-.5", 0},
      {"1.49", 1},
      {"1.", 1},
      {"1E2", 100},
      {"1e2", 100},
      {"1D2", 100},
      {"1E+2", 100},
      {"25E-1", 2},
      {"1.25E1", 12},
      {"1E", 1},
      {"1E2.5", 100},
      {"32767.4", 32767},
      {"32767.5", 0, Code::Overflow},
      {"-32768.5", -32768},
      {"-32768.6", 0, Code::Overflow},
      {"1E5", 0, Code::Overflow},
      {"1E400", 0, Code::Overflow},
      {"1E-400", 0},
      {"-0.001E-999", 0},
  });
}

// The text must first fit the type of its mark: 40000% is a mismatch, while 40000& passes that
// step and then overflows 16 bits.
TEST(ConvertInteger, TypeMarks) {
  check({
      {"12%", 12},
      {"-32768%", -32768},
      {"40000%", 0, Code::TypeMismatch},
      {"1.5%", 0, Code::TypeMismatch},
      {"12&", 12},
      {"40000&", 0, Code::Overflow},
      {"3000000000&", 0, Code::TypeMismatch},
      {"2.5!", 2},
      {"3.5#", 4},
      {"%", 0},
  });
}

// Digits fill a 16-bit pattern, so &HFFFF is -1. A digit outside the base ends the number: &18
// gives 1.
TEST(ConvertInteger, HexadecimalAndOctal) {
  check({
      {"&H10", 16},
      {"&h1f", 31},
      {"&HFFFF", -1},
      {"&H8000", -32768},
      {"&H7FFF", 32767},
      {" &H10", 16},
      {"&H", 0},
      {"&HG", 0},
      {"&H10G", 16},
      {"&O17", 15},
      {"&o17", 15},
      {"&17", 15},
      {"&177777", -1},
      {"&18", 1},
      {"&", 0},
      {"&H10000", 0, Code::Overflow},
      {"&200000", 0, Code::Overflow},
  });
}

}  // namespace
}  // namespace zarpel
