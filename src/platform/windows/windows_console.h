#pragma once

#include <memory>
#include <string_view>

#include "platform/console.h"

namespace zarpel {

// Standard output is the console, standard error the line that says why a
// run ended, which ends in CR LF as the host's text lines do. Each write is
// handed to the host before the call returns, and a failed one (the BBS
// closed the pipe) is passed over. A write that cannot go on (a full pipe
// nobody reads) ends at a break or stopping event: once the run is being
// stopped a write gets a moment to finish and is then left behind, and its
// stream gets nothing more while it is still pending. A side is the console
// when the host's console mode can be read on it: NUL is a character device
// but no console. Which sides are consoles is read once, when the console is
// made; the handles themselves at each call.
class WindowsConsole : public Console {
 public:
  WindowsConsole();
  ~WindowsConsole() override;
  WindowsConsole(const WindowsConsole&) = delete;
  WindowsConsole& operator=(const WindowsConsole&) = delete;

  void write(std::string_view bytes) override;
  void writeError(std::string_view line) override;
  bool inputIsConsole() override;
  bool outputIsConsole() override;
  void discardKeys() override;
  void pause() override;
  // Reads console input records until a key goes down or a break is noted.
  void waitForKey() override;

 private:
  struct Writer;  // a thread that writes, and its bytes

  // Writes `bytes` to the standard handle `which`; `pending` holds a write
  // left behind on that stream.
  static void put(unsigned long which, std::string_view bytes, std::unique_ptr<Writer>& pending);

  bool inputIsConsole_;
  bool outputIsConsole_;
  std::unique_ptr<Writer> outputPending_;
  std::unique_ptr<Writer> errorPending_;
};

}  // namespace zarpel
