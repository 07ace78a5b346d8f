#pragma once

#include <functional>
#include <optional>

#include "failure/break_poll.h"
#include "failure/run_error.h"
#include "platform/break_watch.h"
#include "platform/console.h"
#include "reply/reply_writer.h"
#include "textfile/message_journal.h"
#include "textfile/open_files.h"
#include "textfile/text.h"

namespace zarpel {

// What the trap needs of a run.
struct TrapServices {
  Console& console;
  BreakWatch& breakWatch;
  BreakPoll& breaks;
  OpenFiles& table;
  MessageJournal& journal;
  ReplyWriter& replies;
};

// The one place where failures end. It takes the first failure of a run:
// a missing input file (53 from a step that asked for the notice:
// failure/run_error.h) gets the bell and the misconfiguration notice, any
// other failure ends the run silently. A failure it cannot take, and the break,
// end the run through `abortRun`, which reports on the console.
//
// Every run ends with its files closed, a message not finished never written
// and one cut short taken out of "mail.in" again. A run that fails ends
// with status 1 and says why in one line on standard error, naming the file
// when the failure was one file's.
class ErrorTrap {
 public:
  explicit ErrorTrap(TrapServices services) : s_(services) {}

  // Runs `sequence` under the trap and ends the run; returns the exit status:
  // the one `sequence` returns when nothing failed, else 1. `bbsCall` is read
  // when the notice is written.
  int run(const std::function<int()>& sequence, const Text& bbsCall);

 private:
  int trap(const RunError& error, const Text& bbsCall);
  int endRun(int status);
  int abortRun(std::optional<RunError> error);
  void report(const std::optional<RunError>& error);
  void closeEverything();
  int finish(int status);

  TrapServices s_;
  // Why the run ended without answering: a failure, or the break when empty.
  std::optional<RunError> reason_;
};

}  // namespace zarpel
