/*
 * Checks one clock reading by bracketing it between two calls of GetLocalTime and comparing all
 * three as tuples.
 */
#include "platform/windows/windows_clock.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <tuple>

namespace zarpel {
namespace {

// Fields run from year down to hundredths, so the tuple's lexicographic order is the order in
// time.
auto key(int year, int month, int day, int hour, int minute, int second, int hundredths) {
  return std::make_tuple(year, month, day, hour, minute, second, hundredths);
}

// 457 ms gives 45 here; left undivided, it would compare greater than a reading taken in the same
// hundredth.
auto key(const SYSTEMTIME& t) {
  return key(t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds / 10);
}

// The reading is the host's local time, hundredths the milliseconds / 10.
TEST(WindowsClock, ReadsTheLocalTime) {
  WindowsClock clock;
  SYSTEMTIME before{};
  SYSTEMTIME after{};
  ::GetLocalTime(&before);
  const std::optional<ClockReading> read = clock.now();
  ::GetLocalTime(&after);
  ASSERT_TRUE(read.has_value());
  const ClockReading& now = *read;
  const auto reading = key(now.year, now.month, now.day, now.hour, now.minute, now.second, now.hundredths);
  EXPECT_LE(key(before), reading);
  EXPECT_LE(reading, key(after));
  // The bracket alone can't prove this range: when the second changes between the calls, the
  // comparison is settled before it reaches the hundredths.
  EXPECT_GE(now.hundredths, 0);
  EXPECT_LE(now.hundredths, 99);
}

}  // namespace
}  // namespace zarpel
