#pragma once

#include <string_view>

namespace zarpel {

// Standard output is the console; standard error carries the one line that
// says why a run ended without answering. Writes that fail are passed over:
// the BBS closes the pipe that is the server's standard output.
class Console {
 public:
  virtual ~Console() = default;

  virtual void write(std::string_view bytes) = 0;
  virtual void writeError(std::string_view line) = 0;

  // Whether a person is at a terminal on each side.
  virtual bool inputIsConsole() = 0;
  virtual bool outputIsConsole() = 0;

  // The abort prompt's keyboard: drop keys typed before, wait briefly, then
  // wait for one key press without echo.
  virtual void discardKeys() = 0;
  virtual void pause() = 0;
  virtual void waitForKey() = 0;
};

}  // namespace zarpel
