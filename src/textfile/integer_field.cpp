#include "textfile/integer_field.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "failure/run_error.h"
#include "platform/dos_path.h"

namespace zarpel {

namespace {

// Far above the 32-bit limits tested below, so a capped number still fails them, and ten times it
// still fits in 64 bits.
constexpr std::int64_t kSaturated = std::int64_t{1} << 40;

bool isWhite(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::int16_t fromPattern(std::uint32_t value) {
  if (value > 0xFFFF) raise(Code::Overflow);
  // The upper half wraps to negative: FFFF gives -1, 8000 gives -32768.
  return static_cast<std::int16_t>(value > 0x7FFF ? static_cast<int>(value) - 0x10000 : static_cast<int>(value));
}

int digitValue(char c, int base) {
  int v = -1;
  if (isDigit(c)) v = c - '0';
  else if (base == 16 && dosUpper(c) >= 'A' && dosUpper(c) <= 'F') v = dosUpper(c) - 'A' + 10;
  return v < base ? v : -1;
}

std::int16_t convertBased(std::string_view raw, std::size_t i) {
  int base = 8;
  if (i < raw.size() && dosUpper(raw[i]) == 'H') {
    base = 16;
    ++i;
  } else if (i < raw.size() && dosUpper(raw[i]) == 'O') {
    ++i;
  }
  std::uint32_t value = 0;
  for (; i < raw.size() && digitValue(raw[i], base) >= 0; ++i) {
    value = value * static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(digitValue(raw[i], base));
    if (value > 0xFFFF) raise(Code::Overflow);
  }
  return fromPattern(value);
}

// Only values near the 16-bit range need rounding: any other overflows.
double roundHalfEven(double x) {
  if (!(x > -65536.0 && x < 65536.0)) return x;
  auto floor = static_cast<std::int64_t>(x);
  // The cast cuts toward zero, so negatives need one step down: -2.5 gives -2, then -3; the half
  // then moves odd -3 up to -2.
  if (static_cast<double>(floor) > x) --floor;
  const double diff = x - static_cast<double>(floor);
  if (diff > 0.5 || (diff == 0.5 && floor % 2 != 0)) ++floor;
  return static_cast<double>(floor);
}

std::int16_t inRange(double value) {
  if (!(value >= -32768.0 && value <= 32767.0)) raise(Code::Overflow);
  return static_cast<std::int16_t>(value);
}

}  // namespace

std::int16_t convertInteger(std::string_view raw) {
  std::size_t i = 0;
  while (i < raw.size() && (raw[i] == ' ' || raw[i] == '\t' || raw[i] == '\n')) ++i;
  if (i < raw.size() && raw[i] == '&') return convertBased(raw, i + 1);

  // Inside a decimal number white space is passed over, so "1<TAB>2" is 12.
  auto skipWhite = [&] {
    while (i < raw.size() && isWhite(raw[i])) ++i;
  };
  bool negative = false;
  if (i < raw.size() && (raw[i] == '+' || raw[i] == '-')) {
    negative = raw[i] == '-';
    ++i;
  }
  std::string mantissa;
  std::int64_t whole = 0;
  bool point = false;
  bool exponent = false;
  for (skipWhite(); i < raw.size() && isDigit(raw[i]); skipWhite()) {
    whole = std::min(whole * 10 + (raw[i] - '0'), kSaturated);
    mantissa += raw[i++];
  }
  if (i < raw.size() && raw[i] == '.') {
    point = true;
    mantissa += raw[i++];
    for (skipWhite(); i < raw.size() && isDigit(raw[i]); skipWhite()) mantissa += raw[i++];
  }
  std::string power;
  if (i < raw.size() && (dosUpper(raw[i]) == 'E' || dosUpper(raw[i]) == 'D')) {
    exponent = true;
    ++i;
    skipWhite();
    if (i < raw.size() && (raw[i] == '+' || raw[i] == '-')) power += raw[i++];
    for (skipWhite(); i < raw.size() && isDigit(raw[i]); skipWhite()) power += raw[i++];
  }
  const char mark = i < raw.size() ? raw[i] : '\0';
  const bool isWhole = !point && !exponent;

  double value = 0;
  if (isWhole) {
    value = static_cast<double>(negative ? -whole : whole);
  } else {
    std::string text = mantissa.empty() || mantissa == "." ? "0" : mantissa;
    if (text.front() == '.') text.insert(text.begin(), '0');
    if (text.back() == '.') text.pop_back();
    if (!power.empty() && power != "+" && power != "-") text += "e" + power;
    // strtod, not from_chars: that one brings the maths library into every
    // run for its rounding mode. A run never leaves the C locale, whose point
    // is the text's. A number too small for a double comes back as 0 or next
    // to it, one too large as infinity: only that overflows.
    value = std::strtod(text.c_str(), nullptr);
    if (std::isinf(value)) raise(Code::Overflow);
    if (negative) value = -value;
  }

  switch (mark) {
    case '%':
      if (!isWhole || value < -32768.0 || value > 32767.0) raise(Code::TypeMismatch);
      break;
    case '&':
      if (!isWhole || value < -2147483648.0 || value > 2147483647.0) raise(Code::TypeMismatch);
      break;
    default: break;
  }
  return inRange(isWhole ? value : roundHalfEven(value));
}

}  // namespace zarpel
