#pragma once

#include <optional>

#include "platform/file_system.h"
#include "textfile/open_files.h"

namespace zarpel {

// Keeps the import file to whole messages. It remembers where the message
// being written began, so that a message begun and not ended can be taken
// out again: the file gets back its former length and the bytes the message
// wrote over, an end-of-file mark included. The way mail delivery agents
// truncate a mailbox back after a failed delivery.
class MessageJournal {
 public:
  explicit MessageJournal(FileSystem& files) : files_(files) {}

  // A message begins at the append position of `file`, just opened. A
  // message already begun goes on instead (its last part is still to come).
  void begin(const OpenFile& file);
  // The message is whole in the file.
  void end() { pending_.reset(); }
  bool pending() const { return pending_.has_value(); }

  // Takes the unfinished message out; the file must be closed. Raises what
  // the host's refusal means, as a close would, and 61 when the former bytes
  // cannot all be written back; the message then stays pending, and another
  // call tries again from the start.
  void takeOut();

 private:
  struct Begun {
    FileName name;
    AppendOrigin origin;
  };

  FileSystem& files_;
  std::optional<Begun> pending_;
};

}  // namespace zarpel
