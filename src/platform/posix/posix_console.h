#pragma once

#include <string_view>

#include "platform/console.h"

namespace zarpel {

// Standard output is the console, standard error the line that says why a
// run ended. Each write is handed to the host before the call returns, and a
// failed one (the BBS closed the pipe) is passed over; the host ignores
// SIGPIPE so that such a write fails instead of ending the process. A write
// that cannot go on (a full pipe nobody reads) ends at a break or stopping
// signal, and once the run is being stopped only a stream with room gets
// bytes. Whether
// each side is a terminal is read once, when the console is made.
class PosixConsole : public Console {
 public:
  PosixConsole();

  void write(std::string_view bytes) override;
  void writeError(std::string_view line) override;
  bool inputIsConsole() override;
  bool outputIsConsole() override;
  void discardKeys() override;
  void pause() override;
  void waitForKey() override;

 private:
  bool inputIsTerminal_;
  bool outputIsTerminal_;
};

}  // namespace zarpel
