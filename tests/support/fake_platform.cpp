/*
 * Stands in for the console, clock and break key of a run, and hands them out with the in-memory
 * files as one Platform. A test sets the answers beforehand; the calls then count themselves or
 * collect text, which the test reads back afterwards.
 */
#include "support/fake_platform.h"

#include <algorithm>
#include <utility>

namespace zarpel::testing {

void FakeConsole::write(std::string_view bytes) { out += bytes; }

void FakeConsole::writeError(std::string_view line) {
  err += line;
  err += '\n';
}

bool FakeConsole::inputIsConsole() { return inputConsole; }

bool FakeConsole::outputIsConsole() { return outputConsole; }

void FakeConsole::discardKeys() { ++keysDiscarded; }

void FakeConsole::pause() { ++pauses; }

void FakeConsole::waitForKey() {
  ++keyWaits;
  if (onWaitForKey) onWaitForKey();
}

void FakeClock::set(ClockReading reading) { queue({reading}); }

void FakeClock::queue(std::vector<ClockReading> readings) {
  // now() indexes readings_, so it may not become empty; an empty queue keeps the last reading
  // set.
  if (readings.empty()) readings.push_back(readings_.back());
  readings_ = std::move(readings);
  next_ = 0;
}

int FakeClock::reads() const { return reads_; }

void FakeClock::failFrom(int nthRead) { failFrom_ = nthRead; }

std::optional<ClockReading> FakeClock::now() {
  ++reads_;
  // A failed read counts in reads_ but uses up no reading.
  if (failFrom_ > 0 && reads_ >= failFrom_) return std::nullopt;
  const ClockReading reading = readings_[next_];
  next_ = std::min(next_ + 1, readings_.size() - 1);
  return reading;
}

void FakeBreakWatch::press() { noted_ = true; }

bool FakeBreakWatch::started() const { return started_; }

bool FakeBreakWatch::stopped() const { return stopped_; }

int FakeBreakWatch::notesTaken() const { return notesTaken_; }

int FakeBreakWatch::polls() const { return polls_; }

void FakeBreakWatch::start() { started_ = true; }

void FakeBreakWatch::pressAtPoll(int nth) { pressAt_ = nth; }

bool FakeBreakWatch::takeNote() {
  // Counting comes first, so the first poll is 1 and the initial pressAt_ of 0 matches none.
  if (++polls_ == pressAt_) noted_ = true;
  if (!noted_) return false;
  noted_ = false;
  ++notesTaken_;
  return true;
}

void FakeBreakWatch::stop() { stopped_ = true; }

Platform FakePlatform::platform(std::string commandText) {
  return Platform{files, console, clock, breaks, std::move(commandText), kFakeTexts, {}};
}

}  // namespace zarpel::testing
