#include "run/error_trap.h"

#include <new>
#include <string>

#include "failure/one_line.h"

namespace zarpel {

namespace {

constexpr char kBell = 0x07;
// A run that did not answer.
constexpr int kFailed = 1;

}  // namespace

int ErrorTrap::run(const std::function<int()>& sequence, const Text& bbsCall) {
  int status = 0;
  try {
    status = sequence();
  } catch (const RunError& error) {
    return trap(error, bbsCall);
  } catch (const BreakNoted&) {
    return abortRun(std::nullopt);
  } catch (const std::bad_alloc&) {
    // The host refused memory: the run ends as one out of room would.
    return trap(RunError(Code::OutOfMemory), bbsCall);
  }
  return endRun(status);
}

int ErrorTrap::trap(const RunError& error, const Text& bbsCall) {
  reason_ = error;
  try {
    s_.breaks.poll();
    if (error.asksForNotice()) {
      s_.console.write(std::string_view(&kBell, 1));
      s_.replies.writeNotice(bbsCall);
    }
  } catch (const RunError& failure) {
    return abortRun(failure);
  } catch (const BreakNoted&) {
    return abortRun(std::nullopt);
  } catch (const std::bad_alloc&) {
    return abortRun(RunError(Code::OutOfMemory));
  }
  return endRun(kFailed);
}

void ErrorTrap::closeEverything() {
  for (int number = 1; number <= OpenFiles::kHighestNumber; ++number) {
    try {
      s_.table.close(number);
    } catch (const RunError& failure) {
      report(failure);
    }
  }
  // abortRun is the last chance to take a cut message out: a take-out that
  // fails on a call the host refuses once gets a second try.
  for (int attempt = 0; attempt < 2 && s_.journal.pending(); ++attempt) {
    try {
      s_.journal.takeOut();
    } catch (const RunError& failure) {
      report(failure);
    }
  }
  s_.journal.abandon();
}

int ErrorTrap::endRun(int status) {
  s_.breaks.stopActing();
  // The first failure while closing hands the run over to abortRun, which
  // closes what is still open.
  std::optional<RunError> failure;
  try {
    s_.table.closeAll();
    s_.journal.takeOut();
  } catch (const RunError& error) {
    failure = error;
  }
  if (failure) return abortRun(failure);
  return finish(status);
}

void ErrorTrap::report(const std::optional<RunError>& error) {
  if (!error) {
    s_.console.discardKeys();
    s_.console.write("*Break*");
    return;
  }
  std::string text = "\r\n";
  text += messageOf(error->code());
  text += " in ZARPEL\r\n";
  s_.console.write(text);
}

int ErrorTrap::abortRun(std::optional<RunError> error) {
  reason_ = error;
  report(error);
  s_.breaks.stopActing();
  closeEverything();
  if (s_.console.inputIsConsole() && s_.console.outputIsConsole()) {
    s_.console.write("\r\nHit any key to return to system");
    s_.console.pause();
    s_.console.discardKeys();
    s_.console.waitForKey();
    s_.console.write("\r\n");
  }
  return finish(kFailed);
}

int ErrorTrap::finish(int status) {
  s_.breakWatch.stop();
  if (status == kFailed) {
    std::string line = "zarpel: ";
    if (reason_) {
      line += "error ";
      line += std::to_string(numberOf(reason_->code()));
      line += ": ";
      line += messageOf(reason_->code());
      if (!reason_->file().empty()) {
        line += ": ";
        line += oneLine(reason_->file());
      }
    } else {
      line += "break";
    }
    s_.console.writeError(line);
  }
  return status;
}

}  // namespace zarpel
