#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "failure/break_poll.h"
#include "platform/file_system.h"
#include "textfile/message_journal.h"
#include "textfile/open_files.h"

namespace zarpel {

// Appends lines of text and integer items to a file, one message at a time:
// what is written between an open and its close goes to the file in one
// piece, at the end of the file that has the name at the close, so that other
// programs appending to it lose nothing and no message is ever half there.
// A message goes in only when the file has room for all of it, and after a
// CR LF of its own when the file does not end in a line feed. Only where the
// host's BBS stops reading at an end-of-file mark does a mark in the file's
// last 128 bytes become a line feed where it stands; no other byte of the
// file is ever written over.
//
// The writer never breaks a line and adds nothing but the blanks around an
// integer, the line end, and the blanks that keep a line from being taken as
// a command by the BBS: a CR or LF inside a text item is written as a blank,
// and where a line piece that the BBS reads would begin with '/' (bytes 0,
// 79, 158, ... of a line) a blank goes before it. Only writeCommand puts a
// '/' there.
class LineWriter {
 public:
  // The BBS reads a line in pieces of this many bytes.
  static constexpr std::size_t kPieceBytes = 79;

  LineWriter(OpenFiles& table, FileSystem& files, BreakPoll& breaks, MessageJournal& journal);

  // Takes `number` for appending to `name`; the file itself is opened (a
  // missing one created) by close, when the message goes in. A message kept
  // by closeUnfinished for the same file goes on. Raises 52, 55, 64 and 68
  // (name rules, devices) and 7 (no room in the text store); no number is
  // taken when it fails.
  void openAppend(std::string_view name, int number);

  // 52 for a number not open, 54 for one open for reading.
  void writeText(int number, std::string_view text);
  // A blank or minus sign, the digits, one blank.
  void writeInteger(int number, std::int16_t value);
  // A command to the BBS ("/EX"), written as it stands.
  void writeCommand(int number, std::string_view text);
  void endLine(int number);

  // Opens the file, writes the message and closes; the number is free
  // afterwards even when it fails. Raises what the open's refusal means (76,
  // 67, 75 or 70; 75 for a FIFO or a socket), 61 when the file has no room
  // for the whole message (nothing of it goes in) or the medium takes only
  // part of it after all (that part is then taken out again, see
  // MessageJournal), 70 or 75 when the host refuses (nothing of it stays),
  // device failures as they come. A number not open is passed over.
  void close(int number);
  // Closes without writing: the message goes on at the next openAppend of
  // the same file. Raises what a refused close means.
  void closeUnfinished(int number);

 private:
  enum class Item : std::uint8_t { Text, Command };
  struct Kept {
    std::string path;
    AppendState state;
  };

  OpenFile& appendTarget(int number);
  // Opens the file a message goes to, creating a missing one; on a failure
  // the number is released.
  FileHandle openTarget(int number, const FileName& name);
  void put(OpenFile& file, std::string_view bytes, Item item);
  // `again`: the message is being written anew after mend took it out.
  void deliver(int number, OpenFile& file, bool again = false);
  void mend(int number, OpenFile& file, std::int64_t offset, const std::string& message, bool again);

  OpenFiles& table_;
  FileSystem& files_;
  BreakPoll& breaks_;
  MessageJournal& journal_;
  std::optional<Kept> kept_;
};

}  // namespace zarpel
