#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/dos_fault.h"

namespace zarpel {

// A file named the DOS way. `path` is the full DOS path the name rules built
// ("C:\BBS\SYSTEM\HROUTE.SYS"); `spelling` is the same path, component for
// component, as the caller wrote it: letters in their own case and without the
// point the name rules insert into a long base name. A host whose names are
// case-sensitive uses the spelling to choose between entries and to create.
struct FileName {
  std::string path;
  std::string spelling;
};

using FileHandle = int;

// ReadWrite is also the access for appending: `append` goes to the end as
// one write (Windows: through a handle that may only append), while `write`,
// `changeByte` and `truncate` work at a position.
enum class Access : std::uint8_t { Read, ReadWrite, Write };

struct OpenResult {
  DosFault fault = DosFault::None;
  FileHandle handle = -1;
};

struct CountResult {
  DosFault fault = DosFault::None;
  std::size_t count = 0;
};

struct AppendResult {
  DosFault fault = DosFault::None;
  std::size_t count = 0;
  // Where the first byte went, whenever one did; a host that cannot tell
  // reports a fault and no offset, never a made-up one.
  std::optional<std::int64_t> offset;
};

struct LengthResult {
  DosFault fault = DosFault::None;
  std::int64_t length = 0;
};

struct ChangeResult {
  DosFault fault = DosFault::None;
  bool found = false;    // the byte was `from`
  bool changed = false;  // and is `to` now; found but not changed: the medium took nothing
};

// The DOS file services the text files need. Reads and writes work at the
// handle's current position and advance it, as DOS does. No call throws; each
// reports what went wrong as a DosFault. A call that waits (an open or read of
// a FIFO, a terminal, a slow device) ends with Interrupted when the break key
// or a stopping signal comes; the caller acts on the break and may call again.
class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // The letter of the current drive, upper case.
  virtual char currentDrive() = 0;
  // The current directory of `drive` from its root, with backslashes and in
  // the host's own spelling ("\home\bbs"), or nothing when the drive has none.
  virtual std::optional<std::string> currentDirectory(char drive) = 0;

  // Opens an existing file in DOS compatibility mode (no sharing restriction).
  virtual OpenResult open(const FileName& name, Access access) = 0;
  // Opens a file for ReadWrite, creating it, empty, when it is missing. A
  // file that exists by then (another program made it since the open that
  // missed it) is kept as it is: emptying it would destroy what that program
  // wrote.
  virtual OpenResult create(const FileName& name) = 0;

  // A count below `size` with no fault is the end of the data (reads) or a
  // medium that took fewer bytes (writes).
  virtual CountResult read(FileHandle handle, char* data, std::size_t size) = 0;
  virtual CountResult write(FileHandle handle, const char* data, std::size_t size) = 0;
  // Reads the bytes at `offset` of the regular file open under `handle`,
  // leaving its position alone. It may be called from a second thread while
  // this one makes any call but a close of that handle; it never waits for a
  // break. A count below `size` with no fault is the end of the file there.
  virtual CountResult readAt(FileHandle handle, std::int64_t offset, char* data, std::size_t size) = 0;
  // Writes at the end of the file as it is at that moment, in one call, so
  // that nothing another program appended since is overwritten and no two
  // writers' bytes interleave. The handle's position is left behind them.
  virtual AppendResult append(FileHandle handle, const char* data, std::size_t size) = 0;
  // Makes room for `bytes` more at the end of the file before they are
  // appended, so that a message that cannot go in whole is not begun:
  // DiskFull when they would pass the process's file-size limit or the
  // medium has no room for them; None when they fit, and where the host
  // cannot reserve or tell (a device, a file system that keeps no such
  // room), so that the append then says it. Neither the length nor the
  // position changes.
  virtual DosFault reserve(FileHandle handle, std::size_t bytes) = 0;
  // Changes the one byte at `offset` from `from` into `to` and tells whether
  // it did; a file that is shorter by then, or holds another byte there, is
  // left as it is. It never makes the file longer. The position stays.
  // (`from` for `to` asks only whether the byte is there.)
  virtual ChangeResult changeByte(FileHandle handle, std::int64_t offset, char from, char to) = 0;
  virtual DosFault seek(FileHandle handle, std::int64_t offset) = 0;
  virtual LengthResult length(FileHandle handle) = 0;
  // Cuts the file at the handle's current position (DOS: a write of no bytes).
  virtual DosFault truncate(FileHandle handle) = 0;
  // Releases the handle whatever the outcome; a terminal leaves raw mode.
  virtual DosFault close(FileHandle handle) = 0;

  // Whether the BBS of this host stops reading its import file at the
  // first end-of-file mark (Windows) or passes over a piece that holds one
  // (Linux): a mark before a message costs that message only on the first.
  virtual bool importStopsAtEndMark() const = 0;
  // The file's name as the host shows it to its users, for messages.
  virtual std::string displayName(const FileName& name) = 0;

  virtual bool isCharacterDevice(FileHandle handle) = 0;
  // Puts a character device in raw mode until the handle is closed.
  virtual void setRawMode(FileHandle handle) = 0;
  // Asks the host to reset its disk buffers; a failure of its own is ignored.
  virtual void resetDisks() = 0;
};

}  // namespace zarpel
