#include "run/error_trap.h"

#include <new>
#include <string>

namespace zarpel {

namespace {

constexpr char kBell = 0x07;

// A name as it was given may hold any byte: a line end in it would split the
// one line the BBS logs, so control bytes are shown as \xHH.
std::string shown(std::string_view name) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte != 0x7F) {
      out += c;
      continue;
    }
    out += "\\x";
    out += kHex[byte >> 4];
    out += kHex[byte & 0xF];
  }
  return out;
}

}  // namespace

int ErrorTrap::run(const std::function<void()>& sequence, const Text& bbsCall) {
  try {
    sequence();
  } catch (const RunError& error) {
    return trap(error, bbsCall);
  } catch (const BreakNoted&) {
    return abortRun(std::nullopt);
  } catch (const std::bad_alloc&) {
    // The host refused memory: the run ends as one out of room would.
    return trap(RunError(Code::OutOfMemory), bbsCall);
  }
  return endRun(0);
}

int ErrorTrap::trap(const RunError& error, const Text& bbsCall) {
  reason_ = error;
  try {
    s_.breaks.poll();
    if (error.code() == Code::FileNotFound) {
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
  return endRun(1);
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
  return finish(1);
}

int ErrorTrap::finish(int status) {
  s_.breakWatch.stop();
  if (status != 0) {
    std::string line = "zarpel: ";
    if (reason_) {
      line += "error ";
      line += std::to_string(numberOf(reason_->code()));
      line += ": ";
      line += messageOf(reason_->code());
      if (!reason_->file().empty()) {
        line += ": ";
        line += shown(reason_->file());
      }
    } else {
      line += "break";
    }
    s_.console.writeError(line);
  }
  return status;
}

}  // namespace zarpel
