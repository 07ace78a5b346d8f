#pragma once

namespace zarpel {

// The break key and the signals that stop the server. The handlers only take
// a note; the run acts on it between two steps.
class BreakWatch {
 public:
  virtual ~BreakWatch() = default;

  // Installs the handlers, keeping the former ones; a signal that was ignored
  // when the server started stays ignored.
  virtual void start() = 0;
  // True once for each break noted since the last call; clears the note.
  virtual bool takeNote() = 0;
  // Gives back the former handlers.
  virtual void stop() = 0;
};

}  // namespace zarpel
