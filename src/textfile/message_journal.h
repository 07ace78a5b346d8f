#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/file_system.h"

namespace zarpel {

// Keeps the import file to whole messages when a message went in only in
// part (a full disk, the file-size limit, a write refused half way). The part
// is taken out again through the same open file, and only while nothing
// follows it: the file gets back its former length and the bytes the message
// wrote over, an end-of-file mark included. The way mail delivery agents cut
// a mailbox back after a failed delivery.
class MessageJournal {
 public:
  // A message of which `written` bytes went in at `position`.
  struct CutShort {
    FileHandle handle = -1;  // held by the journal from then on
    FileName name;
    std::int64_t formerLength = 0;
    std::int64_t position = 0;
    std::string formerTail;  // the bytes from `position` to `formerLength`
    std::size_t written = 0;
  };

  explicit MessageJournal(FileSystem& files) : files_(files) {}
  MessageJournal(const MessageJournal&) = delete;
  MessageJournal& operator=(const MessageJournal&) = delete;
  ~MessageJournal() { abandon(); }

  void cutShort(CutShort message) { pending_ = std::move(message); }
  bool pending() const { return pending_.has_value(); }

  // Takes the bytes out and closes the handle. They stay where the name now
  // leads to another file or the file has grown past them since: another
  // program's bytes are never touched. Raises what the host's refusal means
  // (70, 75, a device failure's code), and 61 when the former bytes cannot
  // all be written back; the message then stays pending, and another call
  // tries again from the start.
  void takeOut();
  // Gives up a take-out: the handle is closed quietly.
  void abandon();

 private:
  FileSystem& files_;
  std::optional<CutShort> pending_;
};

}  // namespace zarpel
