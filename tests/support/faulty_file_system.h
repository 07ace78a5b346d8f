#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"

namespace zarpel {

// A fault by its name, in test output.
std::ostream& operator<<(std::ostream& out, DosFault fault);

}  // namespace zarpel

namespace zarpel::testing {

// A call of the FileSystem interface, as the double logs and fails it (the
// host's own calls are platform/host_call.h's HostCall; the step of the text
// files that met a fault, failure/file_fault.h's FileStep).
enum class FileSystemCall { Open, Create, Read, Write, Append, Reserve, ChangeByte, Seek, Length, Truncate, Close };

std::string_view nameOf(FileSystemCall op);
std::ostream& operator<<(std::ostream& out, FileSystemCall op);

// One call that reached the fault layer.
struct CallRecord {
  FileSystemCall op = FileSystemCall::Open;
  std::string path;                 // the DOS path of the name, or of the handle's file ("" if unknown)
  std::size_t size = 0;             // bytes asked (Read, Write, Reserve); the offset (Seek, ChangeByte)
  std::size_t done = 0;             // bytes done (Read, Write, ChangeByte); the length (Length)
  DosFault fault = DosFault::None;  // what the caller was told
  FileHandle handle = -1;           // the handle used or, for Open and Create, given
  Access access = Access::Read;     // of an Open; Create opens for ReadWrite

  bool operator==(const CallRecord&) const = default;
};

std::ostream& operator<<(std::ostream& out, const CallRecord& record);

// Forwards every call to an inner file system and decides only when one fails
// and how; logs the eleven file calls (the drive and directory queries, the
// device calls and resetDisks pass through unlogged). Faults are data:
// "the 3rd write takes 100 bytes", "every open of MAIL.IN is denied".
//
// A failed call is not forwarded, so it reads, writes or opens nothing, with
// one exception: a failed Close still releases the handle, as DOS does.
// Where several faults fit one call, a failure wins over a short write.
class FaultyFileSystem : public FileSystem {
 public:
  explicit FaultyFileSystem(FileSystem& inner);

  // The nth call of `op` (from 1, counted since construction or reset) fails.
  void failCall(FileSystemCall op, int nth, DosFault fault);
  // The nth write hands on only `takes` bytes (they reach the inner file) and
  // reports what the inner one took, with no fault: a full medium.
  void shortWrite(int nth, std::size_t takes);
  // The same for the nth append.
  void shortAppend(int nth, std::size_t takes);
  // Every call of `op` on that path (any case, '\' or '/') fails.
  void failPath(FileSystemCall op, const std::string& dosPath, DosFault fault);
  // As failCall and shortWrite, counting calls of every kind, for sweeps. A
  // short write at a call that is not a Write or an Append does nothing, but
  // for a ChangeByte, which then changes nothing when it takes 0, and a
  // Reserve, which then finds no room (DiskFull).
  void failAt(int nthCallOverall, DosFault fault);
  void shortWriteAt(int nthCallOverall, std::size_t takes);
  // Every read of that file, read or readAt, that would take in the byte at
  // `offset` fails: a spot of the medium that cannot be read.
  void failSpot(const std::string& dosPath, std::int64_t offset, DosFault fault);
  // Clears the faults, the log and the counts; beforeCall stays.
  void reset();

  // Called before each logged call is decided and forwarded, with the record
  // as far as it is known (done 0, fault None). count() and calls() already
  // include the call; log() does not yet.
  std::function<void(const CallRecord&)> beforeCall;

  // readAt calls are neither logged nor counted, nor seen by beforeCall:
  // they come from the reader's second thread, in an order of their own.
  // Only a spot fails them.
  const std::vector<CallRecord>& log() const;
  int count(FileSystemCall op) const;  // calls of `op` so far
  int calls() const;                   // calls of any kind so far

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
  bool importStopsAtEndMark() const override;
  std::string displayName(const FileName& name) override;
  bool isCharacterDevice(FileHandle handle) override;
  void setRawMode(FileHandle handle) override;
  void resetDisks() override;

 private:
  struct Decision {
    DosFault fault = DosFault::None;
    std::size_t takes = static_cast<std::size_t>(-1);  // for a Write
  };
  struct NthFault {
    FileSystemCall op;
    int nth;
    DosFault fault;
  };
  struct PathFault {
    FileSystemCall op;
    std::string path;
    DosFault fault;
  };

  Decision begin(CallRecord& record);
  CallRecord recordFor(FileSystemCall op, FileHandle handle) const;
  void finish(CallRecord record);

  FileSystem& inner_;
  std::vector<NthFault> nthFaults_;
  std::map<int, std::size_t> shortWrites_;
  std::map<int, std::size_t> shortAppends_;
  std::vector<PathFault> pathFaults_;
  std::map<int, DosFault> overallFaults_;
  std::map<int, std::size_t> overallShortWrites_;
  std::vector<CallRecord> log_;
  std::array<int, 11> counts_{};
  int calls_ = 0;
  std::map<FileHandle, std::string> paths_;  // of the handles opened through this layer
  struct Spot {
    std::string path;
    std::int64_t offset;
    DosFault fault;
  };
  DosFault spotFault(FileHandle handle, std::int64_t offset, std::size_t size) const;
  std::vector<Spot> spots_;
  std::map<FileHandle, std::int64_t> positions_;  // of the handles read through this layer
};

}  // namespace zarpel::testing
