#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "failure/break_poll.h"
#include "failure/run_error.h"
#include "platform/file_system.h"
#include "platform/worker.h"
#include "scan/key_search.h"
#include "textfile/open_files.h"
#include "textfile/text.h"

namespace zarpel {

// Reads comma- and line-delimited fields from DOS text files. A field ends at
// a comma or at the end of a line (CR LF, a lone CR, or a lone LF); a field
// that opens with a double quote runs to the next one, line ends and commas
// included. A Ctrl-Z ends the data of a file that is not a device.
class FieldReader {
 public:
  // A route table of at least `readAheadFrom` bytes is read ahead on a
  // thread `startWorker` starts.
  FieldReader(OpenFiles& table, FileSystem& files, BreakPoll& breaks, StartWorker startWorker = startPlainWorker,
              std::int64_t readAheadFrom = kReadAheadFrom);

  // Opens an existing file at its start. Raises 52 (empty name, number out of
  // range), 55 (number open), 64 and 68 (name rules, devices), 7 (no room in
  // the text store), and for a refusal 76, 70, 75 or 53, which asks for the
  // misconfiguration notice only with IfMissing::NoticeToSysop; device
  // failures as they come. An open that waits (a FIFO without a writer) ends
  // at a break.
  void openInput(std::string_view name, int number, IfMissing ifMissing = IfMissing::Fail);

  // One text field. Raises 62 when only blanks or nothing are left, 52 for a
  // number not open, 62 for one open for appending, 5 or 14 for a field too
  // long for the text store.
  Text readText(int number);
  // The same field without a copy; valid until the next call of this reader.
  std::string_view readField(int number);

  // One integer field: it ends at a comma, a blank or a line end.
  std::int16_t readInteger(int number);

  // Whether no further byte can be read; consumes nothing. 52 for a number
  // not open, 54 for one open for appending.
  bool atEnd(int number);

  // Takes the fields of the whole lines ahead of the read position at once,
  // for a search that needs only the fields holding the scout's key: calls
  // `onMatch(value, occurrences)` for each such field, in order, with the
  // value a view valid during the call. Stops before a field it cannot take
  // so (a quote, a NUL, an end mark, a line too long for the text store, a
  // device) and at the end of the whole lines it has; takes none with a
  // scout not usable. Returns whether it took any field; the read position
  // is then at the start of the next one, as reading them one by one would
  // have left it.
  bool skimLines(int number, const KeyScout& scout, const std::function<void(std::string_view, int)>& onMatch);

  // Before the first read of a file open for reading: when it turns out to
  // be a disk file of at least readAheadFrom bytes, it is read on two
  // threads, the second marking what holds no field with the scout's key
  // (scan/read_ahead.h), which skimLines and readField then pass over.
  // What the reading gives is the same. A scout not usable, or a device,
  // leaves it as it is.
  void readAhead(int number, const KeyScout& scout);

  // Bytes asked of the host per read of a disk file.
  static constexpr std::size_t kReadBlock = InputBuffer::kBlock;

  // Closing a number that is not open does nothing.
  void close(int number);

 private:
  enum class Ending : std::uint8_t { Comma, LineEnd, Behind };

  OpenFile& inputFile(int number);
  // `atField`: the read position is at the start of a field, where a
  // stretch the read-ahead marked may be passed over.
  int fetch(OpenFile& file, bool atField = false);
  bool refill(OpenFile& file, bool atField);
  std::size_t readMore(OpenFile& file, bool atField);
  void startReadAhead(OpenFile& file, std::size_t firstCount);
  void acceptLineEnd(OpenFile& file);
  void lookBehind(OpenFile& file);
  int firstByte(OpenFile& file);
  std::string_view collect(OpenFile& file, const bool* stops, int closing, Ending& ending);
  void checkLength(std::size_t length);

  OpenFiles& table_;
  FileSystem& files_;
  BreakPoll& breaks_;
  StartWorker startWorker_;
  std::int64_t readAheadFrom_;
  std::string scratch_;
};

}  // namespace zarpel
