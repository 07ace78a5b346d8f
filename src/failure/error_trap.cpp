/*
 * Runs the server's sequence and turns the way it ends into an exit status: 0 when it returns, 1
 * after a raised code, a break or refused memory. A first failure goes through trap, which may
 * append a notice to "mail.in" before endRun closes the files. A break, or a failure met while
 * trapping or closing, goes to abortRun, which reports on the console and closes file by file.
 * Both ways meet in finish, which writes the line on standard error.
 */
#include "failure/error_trap.h"

#include <new>
#include <string>

namespace zarpel {

namespace {

constexpr int kNoticeFile = 1;
constexpr char kBell = 0x07;

}  // namespace

int ErrorTrap::run(const std::function<void()>& sequence, const Text& bbsCall) {
  try {
    sequence();
  } catch (const RunError& error) {
    if (state_ != TrapState::Armed) return abortRun(error.code());
    return trap(error.code(), bbsCall);
  } catch (const BreakNoted&) {
    return abortRun(std::nullopt);
  } catch (const std::bad_alloc&) {
    // The host refused memory: the run ends as one out of room would.
    if (state_ != TrapState::Armed) return abortRun(Code::OutOfMemory);
    return trap(Code::OutOfMemory, bbsCall);
  }
  return endRun(0);
}

int ErrorTrap::trap(Code code, const Text& bbsCall) {
  state_ = TrapState::Trapping;
  failed_ = true;
  reason_ = code;
  try {
    // A break noted by now wins over the failure: abortRun clears reason_, the run is reported as
    // a break and no notice is written.
    s_.breaks.poll();
    if (code == Code::FileNotFound) {
      s_.console.write(std::string_view(&kBell, 1));
      writeNotice(bbsCall);
    }
  } catch (const RunError& error) {
    return abortRun(error.code());
  } catch (const BreakNoted&) {
    return abortRun(std::nullopt);
  } catch (const std::bad_alloc&) {
    return abortRun(Code::OutOfMemory);
  }
  return endRun(1);
}

void ErrorTrap::writeNotice(const Text& bbsCall) {
  LineWriter& w = s_.writer;
  w.openAppend("mail.in", kNoticeFile);
  s_.journal.begin(w.appendFile(kNoticeFile));
  auto line = [&](std::string_view text) {
    w.writeText(kNoticeFile, text);
    w.endLine(kNoticeFile);
  };
  // The BBS drops a message addressed to nobody; SYSOP reaches its sysops.
  w.writeText(kNoticeFile, "sp ");
  line(bbsCall.empty() ? std::string_view("SYSOP") : bbsCall.view());
  line("Mal configurado ZarPel!");
  line("");
  line("Falta el archivo HROUTE.SYS!");
  line("este programa debe estar en el mismo directorio que el archivo");
  line("ZARPEL.CFG especifica para poder funcionar...      ");
  line("                           73s de Xandevo, qq9zzz");
  line("/EX");
  // The journal is ended only after the close has returned, so a write or close that raises leaves
  // the notice open there for abortRun's closing steps.
  w.close(kNoticeFile);
  s_.journal.end();
}

void ErrorTrap::closeEverything(const std::function<void(Code)>& onFailure) {
  for (int number = 1; number <= OpenFiles::kHighestNumber; ++number) {
    // Each number has its own try, so a close that fails does not leave the files after it open.
    try {
      s_.reader.close(number);
    } catch (const RunError& error) {
      onFailure(error.code());
    }
  }
  // abortRun is the last chance to take a cut message out: a take-out that
  // fails on a call the host refuses once gets a second try.
  for (int attempt = 0; attempt < 2 && s_.journal.pending(); ++attempt) {
    try {
      s_.journal.takeOut();
    } catch (const RunError& error) {
      onFailure(error.code());
    }
  }
}

int ErrorTrap::endRun(int status) {
  state_ = TrapState::Ending;
  // Must precede the closing: the try below does not catch a BreakNoted.
  s_.breaks.stopActing();
  std::optional<Code> failure;
  // The first failure while closing hands the run over to abortRun, which
  // closes what is still open.
  try {
    s_.reader.closeAll();
    s_.journal.takeOut();
  } catch (const RunError& error) {
    failure = error.code();
  }
  // A run that came here with status 0 still ends with 1 when closing fails.
  if (failure) return abortRun(failure);
  return finish(status);
}

void ErrorTrap::report(std::optional<Code> code) {
  if (!code) {
    s_.console.discardKeys();
    s_.console.write("*Break*");
    return;
  }
  std::string text = "\r\n";
  text += messageOf(*code);
  text += " in ZARPEL\r\n";
  s_.console.write(text);
}

int ErrorTrap::abortRun(std::optional<Code> code) {
  failed_ = true;
  reason_ = code;
  report(code);
  state_ = TrapState::Ending;
  s_.breaks.stopActing();
  // Failures met here show on the console only; reason_ keeps the code that led here, and finish
  // names that one.
  closeEverything([this](Code failure) { report(failure); });
  if (s_.console.inputIsConsole() && s_.console.outputIsConsole()) {
    s_.console.write("\r\nHit any key to return to system");
    s_.console.pause();
    // Keys typed before the prompt would otherwise answer it at once.
    s_.console.discardKeys();
    s_.console.waitForKey();
    s_.console.write("\r\n");
  }
  return finish(1);
}

int ErrorTrap::finish(int status) {
  s_.breakWatch.stop();
  if (failed_) {
    std::string line = "zarpel: ";
    if (reason_) {
      line += "error " + std::to_string(numberOf(*reason_)) + ": ";
      line += messageOf(*reason_);
    } else {
      line += "break";
    }
    s_.console.writeError(line);
  }
  return status;
}

}  // namespace zarpel
