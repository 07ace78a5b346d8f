#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file_system.h"
#include "scan/input_buffer.h"
#include "scan/key_search.h"
#include "scan/read_ahead.h"
#include "textfile/dos_name.h"
#include "textfile/text_store.h"

namespace zarpel {

// What a file open for appending keeps until it is closed: the message
// written so far, which goes to the file in one piece when it is whole.
struct AppendState {
  std::string message;
  std::size_t column = 0;  // bytes of the line being written, blanks put in included
};

struct OpenFile {
  enum class Mode : std::uint8_t { Input, Append };

  Mode mode = Mode::Input;
  FileHandle handle = -1;  // -1 while a file open for appending holds no handle of the host
  bool device = false;
  FileName name;
  std::size_t storeBytes = 0;        // room held in the text store
  std::optional<InputBuffer> input;  // of a file open for reading
  AppendState append;
  // The key a large table is to be read ahead for, until its first read;
  // then the reader, when the table is long enough.
  std::optional<std::string> readAheadKey;
  ScoutPath readAheadPath = ScoutPath::Baseline;
  std::unique_ptr<ReadAhead> readAhead;
};

// The table of open files that the field reader and the line writer share,
// and the one place that closes them.
class OpenFiles {
 public:
  static constexpr int kHighestNumber = 255;
  // Room an open takes in the text store besides its name: the DOS buffer.
  static constexpr std::size_t kBufferBytes = 512;

  OpenFiles(TextStore& store, FileSystem& files) : store_(store), files_(files) {}
  OpenFiles(const OpenFiles&) = delete;
  OpenFiles& operator=(const OpenFiles&) = delete;

  static bool validNumber(int number) { return number >= 1 && number <= kHighestNumber; }

  // What every open checks before it touches a file, in this order: 52 for
  // an empty name, the name rules (64, 68), 52 for a number out of range, 55
  // for a number open, 68 for a device (named as given). Returns the name
  // made ready for the file services.
  DosName checkOpen(std::string_view name, int number);

  // The file open under `number`, or nullptr when the number is free.
  OpenFile* find(int number) { return validNumber(number) ? slots_[number].get() : nullptr; }
  bool anyOpenWithPath(const std::string& path) const;

  // Takes room in the text store for the buffer and name of a file about to
  // be opened; 7 when it does not fit. Returns what was taken.
  std::size_t takeRoom(const FileName& name);
  void giveRoom(std::size_t bytes) { store_.giveBuffer(bytes); }
  // Enters an opened file, whose room is taken, under a free number.
  OpenFile& enter(int number, std::unique_ptr<OpenFile> file);
  // Frees the number and its room; the handle must be closed already.
  void release(int number);

  // Closes the file open under `number` and frees the number; a message that
  // a writer had not finished is dropped, never written. When the host
  // refuses the close, raises the code of that fault at a transfer
  // (failure/file_fault.h: 75 on a disk file, 57 on a device, or the fault's
  // own: 70 for a conflict, a device failure's code), by when the number is
  // free all the same. A number not open is passed over.
  void close(int number);
  // Closes the open files in the order of their numbers and raises the first
  // failure at once: that file is closed and its number free, the files
  // after it are still open (the error trap closes them one by one).
  void closeAll();

  TextStore& store() { return store_; }

 private:
  TextStore& store_;
  FileSystem& files_;
  std::array<std::unique_ptr<OpenFile>, kHighestNumber + 1> slots_{};
};

}  // namespace zarpel
