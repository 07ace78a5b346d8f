#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace zarpel::testing {

// A file system held in memory that behaves as the POSIX platform does: one
// drive, C:, whose names are found without regard to case ('\' and '/' both
// separate, empty components are passed over). It fails only where the real
// one would; faults of the host are the fault layer's business.
//
// Calls:
// - a missing or non-directory component before the last: PathNotFound; a
//   missing last component: FileNotFound; another drive: InvalidDrive;
// - create keeps a file that exists, and opens it for ReadWrite;
// - changeByte changes a byte only where the file holds `from`;
// - reserve: DiskFull when a capacity is set and the bytes would pass it;
// - open or create of a directory, open of a read-only file for writing, create
//   of a read-only or write-only file: AccessDenied;
// - a long base name whose point the name rules inserted ("ABCDEFGH.IJ") also
//   finds the entry spelled without it, as the spelling gives it; create makes
//   the entry as spelled;
// - each handle has its own position; a write past the end extends the file,
//   zero-filling any gap; with a capacity set, a write takes only what fits;
// - readAt reads a file at an offset and leaves the position; a device
//   refuses it. Like every call it is not safe from two threads: a test that
//   starts the read-ahead wraps the double in LockedFileSystem;
// - a handle that is not open: Refused.
//
// The set-up and inspection helpers take DOS paths in any case, with or
// without "C:"; a path that does not start at the root is taken from the
// current directory. They throw std::invalid_argument for another drive.
class MemoryFileSystem : public FileSystem {
 public:
  // The current directory is the root.
  MemoryFileSystem();

  char currentDrive() override;
  std::optional<std::string> currentDirectory(char drive) override;
  OpenResult open(const FileName& name, Access access) override;
  OpenResult create(const FileName& name) override;
  CountResult read(FileHandle handle, char* data, std::size_t size) override;
  CountResult write(FileHandle handle, const char* data, std::size_t size) override;
  CountResult readAt(FileHandle handle, std::int64_t offset, char* data, std::size_t size) override;
  AppendResult append(FileHandle handle, const char* data, std::size_t size) override;
  DosFault reserve(FileHandle handle, std::size_t bytes) override;
  ChangeResult changeByte(FileHandle handle, std::int64_t offset, char from, char to) override;
  DosFault seek(FileHandle handle, std::int64_t offset) override;
  LengthResult length(FileHandle handle) override;
  DosFault truncate(FileHandle handle) override;
  DosFault close(FileHandle handle) override;
  // As POSIX, unless set otherwise.
  bool importStopsAtEndMark() const override;
  // The DOS path: this host has no other names.
  std::string displayName(const FileName& name) override;
  bool isCharacterDevice(FileHandle handle) override;
  void setRawMode(FileHandle handle) override;
  void resetDisks() override;

  // Set-up. Each makes the directories above the path as needed.
  void setCurrentDirectory(std::string dosDir);  // "\BBS"; given back as written
  void addDirectory(std::string dosPath);
  void addFile(std::string dosPath, std::string bytes);  // replaces a file's bytes
  // Another program puts a new file in place of the one at `dosPath`; the
  // old one lives on for the handles open on it.
  void replaceFile(std::string dosPath, std::string bytes);
  // Another program removes the file, or renames it (over any file at
  // `toDosPath`); the handles open on it keep it.
  void removeFile(const std::string& dosPath);
  void renameFile(const std::string& fromDosPath, const std::string& toDosPath);
  // Reads give `input` in order, as much as each read asks, then the end;
  // writes are swallowed; seek, length and truncate do nothing.
  void addCharacterDevice(std::string dosPath, std::string input);
  // Opening for ReadWrite or Write, and create, are refused; Read is fine.
  void setReadOnly(std::string dosPath);
  // Opening for Read or ReadWrite is refused; Write is fine.
  void setWriteOnly(std::string dosPath);
  // The total bytes all files may hold: a full disk. A write that would pass
  // it takes what fits, with no fault.
  void setCapacity(std::size_t bytes);
  // Whose BBS this host's is: true for the Windows one, which stops reading
  // at the first end-of-file mark.
  void setImportStopsAtEndMark(bool stops);

  // Inspection.
  std::optional<std::string> contents(const std::string& dosPath) const;  // files only
  bool exists(const std::string& dosPath) const;                          // any entry
  bool isDirectory(const std::string& dosPath) const;
  int openHandles() const;
  std::size_t bytesUsed() const;
  // Whether `handle` is open and setRawMode was called on it (devices only).
  bool rawMode(FileHandle handle) const;
  // Whether some open handle holds the device at `dosPath` in raw mode.
  bool inRawMode(const std::string& dosPath) const;
  // How often setRawMode was called on a handle of the device at `dosPath`.
  int rawModeSets(const std::string& dosPath) const;
  int diskResets() const;

 private:
  enum class Kind : std::uint8_t { File, Directory, Device };
  struct Node {
    Kind kind = Kind::File;
    std::string data;          // a file's bytes, a device's input
    std::size_t consumed = 0;  // of a device's input
    bool readOnly = false;
    bool writeOnly = false;
    int rawSets = 0;
  };
  struct OpenFile {
    std::string key;
    Node* node = nullptr;
    Access access = Access::Read;
    std::size_t position = 0;
    bool raw = false;
  };
  struct Lookup {
    DosFault fault = DosFault::None;
    std::string key;  // of the entry found, or of the one to create
    Node* node = nullptr;
  };

  Lookup find(const FileName& name);
  OpenResult openNode(const std::string& key, Node& node, Access access);
  OpenFile* handleOf(FileHandle handle);
  std::string keyOf(const std::string& dosPath) const;
  Node& makeNode(const std::string& key, Kind kind);
  Node& nodeAt(const std::string& dosPath);

  std::map<std::string, Node> nodes_;  // keyed "\", "\BBS", "\BBS\MAIL.IN"
  std::vector<std::map<std::string, Node>::node_type> replaced_;
  std::map<FileHandle, OpenFile> handles_;
  FileHandle nextHandle_ = 5;  // after the five that DOS opens for itself
  std::string currentDir_ = "\\";
  std::optional<std::size_t> capacity_;
  bool importStopsAtEndMark_ = false;
  int diskResets_ = 0;
};

}  // namespace zarpel::testing
