#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/file_system.h"

namespace zarpel {

// Keeps the import file to whole messages when a message went in only in
// part (a full disk, the file-size limit, a write refused half way), acting
// through the handle the message went in by, on that very file wherever its
// name now leads. The part is cut off again while it still ends the file.
// When the file has grown past it since (another program appended), its own
// bytes are written over with blanks where they stand, their line ends kept
// and the last one a line feed, which the BBS passes over. Either only where
// the bytes, read again just before, are still the message's own: another
// program that emptied or rewrote the file meanwhile keeps what it wrote.
// The way mail delivery agents cut a mailbox back after a failed delivery.
class MessageJournal {
 public:
  struct CutShort {
    FileHandle handle = -1;  // held by the journal from then on
    FileName name;
    std::int64_t position = 0;  // where its first byte went
    std::string own;            // the bytes of it that went in
    // It went in whole, behind another program's unended line: blanked
    // where it stands, never cut, as that program may be appending behind
    // it, and its first two bytes a line end for that line.
    bool whole = false;
  };

  explicit MessageJournal(FileSystem& files) : files_(files) {}
  MessageJournal(const MessageJournal&) = delete;
  MessageJournal& operator=(const MessageJournal&) = delete;
  ~MessageJournal() { abandon(); }

  void cutShort(CutShort message) { pending_ = std::move(message); }
  bool pending() const { return pending_.has_value(); }

  // Takes the bytes out, or blanks them, and closes the handle. Raises what
  // the host's refusal means (70, 75, a device failure's code), and 61 when
  // the cut or the blanks find no room; the message then stays pending, and
  // another call tries again.
  void takeOut();
  // Gives up a take-out: the handle is closed quietly.
  void abandon();

 private:
  FileSystem& files_;
  std::optional<CutShort> pending_;
};

}  // namespace zarpel
