#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/break_watch.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/platform.h"
#include "support/faulty_file_system.h"
#include "support/memory_file_system.h"

namespace zarpel::testing {

// Keeps what the run writes and counts the keyboard calls.
class FakeConsole : public Console {
 public:
  std::string out;
  std::string err;  // each line written with writeError, followed by '\n'
  bool inputConsole = false;
  bool outputConsole = false;
  int keysDiscarded = 0;
  int pauses = 0;
  int keyWaits = 0;
  // Called at each waitForKey, after it is counted: the key press.
  std::function<void()> onWaitForKey;

  void write(std::string_view bytes) override;
  void writeError(std::string_view line) override;
  bool inputIsConsole() override;
  bool outputIsConsole() override;
  void discardKeys() override;
  void pause() override;
  void waitForKey() override;
};

// Gives the readings it was set to; 1 January 1980 until then.
class FakeClock : public Clock {
 public:
  void set(ClockReading reading);
  // Successive now() calls take these in order; the last one repeats.
  void queue(std::vector<ClockReading> readings);
  int reads() const;  // now() calls so far
  // The nth now() call (from 1) and every later one find no clock.
  void failFrom(int nthRead);

  std::optional<ClockReading> now() override;

 private:
  std::vector<ClockReading> readings_ = std::vector<ClockReading>(1);
  std::size_t next_ = 0;
  int reads_ = 0;
  int failFrom_ = 0;
};

// A break key pressed by the test.
class FakeBreakWatch : public BreakWatch {
 public:
  // Notes a break, as the signal handler would; several presses before the
  // next takeNote make one note.
  void press();
  // Presses the break just before the nth takeNote call, counted from the
  // start: a break between two steps that call no file service.
  void pressAtPoll(int nth);
  bool started() const;
  bool stopped() const;
  int notesTaken() const;  // takeNote calls that found a note
  int polls() const;       // takeNote calls

  void start() override;
  bool takeNote() override;
  void stop() override;

 private:
  bool noted_ = false;
  bool started_ = false;
  bool stopped_ = false;
  int notesTaken_ = 0;
  int polls_ = 0;
  int pressAt_ = 0;
};

// A host's texts, with lines that show whose they are.
inline constexpr HostTexts kFakeTexts{"usage of the fake host\r\n", "<end>\r\n"};

// The whole platform of a run, in memory; `files` puts the fault layer over
// `memory`, so a test sets up through `memory` and scripts faults on `files`.
struct FakePlatform {
  MemoryFileSystem memory;
  FaultyFileSystem files{memory};
  FakeConsole console;
  FakeClock clock;
  FakeBreakWatch breaks;

  FakePlatform() = default;
  FakePlatform(const FakePlatform&) = delete;
  FakePlatform& operator=(const FakePlatform&) = delete;

  // A Platform whose files are `files`; it refers to this object.
  Platform platform(std::string commandText = "C:\\BBS\\REQ.IN");
};

}  // namespace zarpel::testing
