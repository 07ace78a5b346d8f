#pragma once

#include <cstdint>
#include <string_view>

#include "failure/break_poll.h"
#include "platform/file_system.h"
#include "textfile/open_files.h"

namespace zarpel {

// Appends lines of text and integer items to a file. Output gathers in a
// 512-byte buffer that goes to the host when a byte finds it full and at the
// close. The writer never breaks a line and adds nothing but the blanks around
// an integer and the line end; a CR or LF inside a text item is written as a
// blank, so nothing written can start a line of its own.
class LineWriter {
 public:
  static constexpr std::size_t kBufferSize = 512;

  LineWriter(OpenFiles& table, FileSystem& files, BreakPoll& breaks);

  // Opens `name` for appending under `number`, creating a missing file. New
  // text goes over an end-of-file mark in the last 128 bytes, or after the
  // last byte. Raises 52, 55, 64, 68, 7, 76, 67, 53, 75 or 70; no number is
  // taken and no handle stays open when it fails.
  void openAppend(std::string_view name, int number);

  // 52 for a number not open, 54 for one open for reading; 61 when the medium
  // takes fewer bytes (the file is then closed and its number free), 70 or 75
  // when the host refuses (the bytes of that hand-over are dropped).
  void writeText(int number, std::string_view text);
  // A blank or minus sign, the digits, one blank.
  void writeInteger(int number, std::int16_t value);
  void endLine(int number);

  // Writes out the buffer and closes; the number is free afterwards even when
  // it fails (61, 70, 75). A number not open is passed over.
  void close(int number);

  // The file open for appending under `number` and where its append began.
  const OpenFile& appendFile(int number);

 private:
  OpenFile& appendTarget(int number);
  void put(int number, OpenFile& file, std::string_view bytes, bool lineSafe);
  void handOver(int number, OpenFile& file);
  int openExisting(const FileName& name, FileHandle& handle);

  OpenFiles& table_;
  FileSystem& files_;
  BreakPoll& breaks_;
};

}  // namespace zarpel
