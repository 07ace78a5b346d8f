#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "failure/break_poll.h"
#include "failure/run_error.h"
#include "platform/break_watch.h"
#include "platform/console.h"
#include "textfile/field_reader.h"
#include "textfile/line_writer.h"
#include "textfile/message_journal.h"
#include "textfile/text.h"

namespace zarpel {

enum class TrapState : std::uint8_t { Disarmed, Armed, Trapping, Ending };

// What the trap needs of a run.
struct TrapServices {
  Console& console;
  BreakWatch& breakWatch;
  BreakPoll& breaks;
  FieldReader& reader;
  LineWriter& writer;
  MessageJournal& journal;
};

// The one place where failures end. It takes the first failure of a run:
// a missing file (53) gets the bell and the misconfiguration notice, any
// other code ends the run silently. A failure it cannot take, and the break,
// end the run through `abortRun`, which reports on the console.
//
// Every run ends with its files closed and an unfinished message taken out
// of "mail.in". The exit status is 0 for a run that answered or printed the
// banner, 1 for every other; such a run says why in one line on standard
// error.
class ErrorTrap {
 public:
  explicit ErrorTrap(TrapServices services) : s_(services) {}

  void arm() { state_ = TrapState::Armed; }
  TrapState state() const { return state_; }

  // Runs `sequence` under the trap and ends the run; returns the exit status.
  // `bbsCall` is read when the notice is written.
  int run(const std::function<void()>& sequence, const Text& bbsCall);

  // Appends the misconfiguration notice to "mail.in" as file number 1.
  void writeNotice(const Text& bbsCall);

 private:
  int trap(Code code, const Text& bbsCall);
  int endRun(int status);
  int abortRun(std::optional<Code> code);
  void report(std::optional<Code> code);
  void closeEverything(const std::function<void(Code)>& onFailure);
  int finish(int status);

  TrapServices s_;
  TrapState state_ = TrapState::Disarmed;
  // Why the run ended without answering: a code, or the break.
  bool failed_ = false;
  std::optional<Code> reason_;
};

}  // namespace zarpel
