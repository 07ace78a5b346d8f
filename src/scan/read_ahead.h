#pragma once

#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "platform/file_system.h"
#include "platform/worker.h"
#include "scan/input_buffer.h"
#include "scan/key_search.h"

namespace zarpel {

// A large route table read on two threads. Handing the bytes from one
// thread to the other costs more than looking at them (each byte would
// cross between the two processors' caches), so each thread reads its own:
// a worker reads every other block ahead of the scan and marks in it the
// stretches of whole lines that hold neither the key nor a byte the skim
// cannot take, and whose fields are all short; the scan reads the blocks
// between itself and, of the worker's, only what lies outside those
// stretches. A block the worker has not marked by the time the scan gets to
// it, the scan reads whole: it never waits, so a worker slowed by a busy
// machine costs it nothing. A stretch is passed over only where reading it
// field by field would change nothing: at the start of a field, and with
// room in the text store for the longest field one may hold. The worker
// stops at a block it cannot read whole; the scan reads that block itself,
// and so raises its failure when it gets there, as it would alone.
// Destroying the reader stops and joins the worker.
class ReadAhead {
 public:
  static constexpr std::size_t kBlock = InputBuffer::kBlock;
  // The worker marks a block by parts: a part that holds a key is read by
  // the scan whole.
  static constexpr std::size_t kPart = 16 * 1024;
  static constexpr std::size_t kParts = kBlock / kPart;
  // What the worker reads at a time.
  static constexpr std::size_t kRead = 4 * kPart;
  // Blocks the worker may mark ahead of the scan.
  static constexpr std::size_t kAhead = 8;
  // The worker's first block, counted from the scan's: the scan reads the
  // ones before it while the worker starts.
  static constexpr std::int64_t kLead = 2;
  // No field in a stretch is longer: every 32 bytes of it, counted from the
  // start of the file, hold a comma or a line end.
  static constexpr std::size_t kLongestField = 62;

  // Reads the file open under `handle` from `offset`, a whole number of
  // blocks, on; the worker marks every other block from kLead blocks
  // further on. The key must be usable by a scout.
  ReadAhead(FileSystem& files, FileHandle handle, std::int64_t offset, const KeyScout& scout, StartWorker start);
  ~ReadAhead();
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  // The next bytes of the file into `data`, at most `size` and never past
  // the end of a block; none is the end of the file. With `pass`, a stretch
  // that begins here is passed over first. It never waits for the worker: a
  // block not yet marked when the scan gets to it, the scan reads whole.
  CountResult read(char* data, std::size_t size, bool pass);
  // Where the next read begins in the file.
  std::int64_t offset() const { return offset_; }
  // Whether the worker has given its marks of the block the next read
  // begins in, or that block is not the worker's: for tests, which wait for
  // it to see what the marks pass over.
  bool marksIn();

  // Workers alive in this process, for the tests.
  static int running();

 private:
  struct Stretch {
    std::uint32_t begin = 0;  // from the start of the block
    std::uint32_t end = 0;
  };
  struct Marks {
    std::int64_t block = -1;
    bool marked = false;  // false: read the block whole
    std::size_t count = 0;
    std::array<Stretch, kParts / 2 + 1> stretches{};
  };

  bool workersBlock(std::int64_t block) const {
    return block >= firstBlock_ + kLead && (block - firstBlock_ - kLead) % 2 == 0;
  }
  std::size_t slotOf(std::int64_t block) const {
    return static_cast<std::size_t>((block - firstBlock_ - kLead) / 2) % kAhead;
  }
  void work();
  Marks mark(std::int64_t block);
  const Marks& marksOf(std::int64_t block);

  FileSystem& files_;
  FileHandle handle_;
  std::string key_;
  KeyScout scout_;
  std::int64_t firstBlock_;
  std::int64_t offset_;             // the scan's next byte in the file
  Marks current_;                   // the marks of the worker's block the scan is in
  std::unique_ptr<char[]> buffer_;  // the worker's

  std::mutex mutex_;
  std::condition_variable changed_;
  static constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::max();
  std::array<Marks, kAhead> slots_{};
  std::int64_t taken_;            // the last of the worker's blocks the scan has reached
  std::int64_t wakeAt_ = kNever;  // the block whose taking wakes the sleeping worker
  bool stop_ = false;
  std::thread worker_;
};

}  // namespace zarpel
