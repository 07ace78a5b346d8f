#include "scan/read_ahead.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <system_error>

namespace zarpel {

namespace {

std::atomic<int> workers{0};

// Room behind the worker's read: the first bytes of the next part, where a
// key may end, and what the scout may read past them.
constexpr std::size_t kBehind = KeyScout::kMaxKey + 256;

// Whether every 32 bytes of [from, to), on 32-byte boundaries of the file,
// hold a comma or a line end, so that no field there is longer than 62
// bytes. The compiler's own vectors: SSE2 on amd64, NEON on ARM.
using Vector = unsigned char __attribute__((vector_size(16)));

Vector splat(char c) {
  Vector v{};
  return v + static_cast<unsigned char>(c);
}

bool fieldsShort(const char* data, std::size_t from, std::size_t to) {
  const Vector comma = splat(','), cr = splat('\r'), lf = splat('\n');
  for (std::size_t at = from; at < to; at += 32) {
    Vector low, high;
    std::memcpy(&low, data + at, sizeof low);
    std::memcpy(&high, data + at + 16, sizeof high);
    const auto ends = (low == comma) | (low == cr) | (low == lf) | (high == comma) | (high == cr) | (high == lf);
    std::uint64_t words[2];
    std::memcpy(words, &ends, sizeof words);
    if ((words[0] | words[1]) == 0) return false;
  }
  return true;
}

}  // namespace

int ReadAhead::running() { return workers.load(); }

ReadAhead::ReadAhead(FileSystem& files, FileHandle handle, std::int64_t offset, const KeyScout& scout,
                     StartWorker start)
    : files_(files),
      handle_(handle),
      key_(scout.key()),
      scout_(key_, scout.path()),
      firstBlock_(offset / static_cast<std::int64_t>(kBlock)),
      offset_(offset),
      buffer_(std::make_unique_for_overwrite<char[]>(kRead + kBehind)),
      taken_(firstBlock_ - 1) {
  std::fill(buffer_.get() + kRead, buffer_.get() + kRead + kBehind, '\0');
  ++workers;
  try {
    worker_ = start([this] {
      // Nothing it does should throw; if something did, the scan reads on
      // alone.
      try {
        work();
      } catch (...) {
      }
    });
  } catch (const std::system_error&) {
    // No thread to be had: the scan reads every block itself.
    --workers;
  }
}

ReadAhead::~ReadAhead() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  if (worker_.joinable()) {
    worker_.join();
    --workers;
  }
}

void ReadAhead::work() {
  std::int64_t block = firstBlock_ + kLead;
  for (;; block += 2) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      // A block the scan has reached is its own to read: on to the next one
      // ahead of it.
      if (block <= taken_) block = taken_ + 2;
      // The slot is free once the scan has taken the block it held; when it
      // is not, the worker sleeps until half the slots are.
      const std::int64_t before = block - static_cast<std::int64_t>(2 * kAhead);
      if (!stop_ && before > taken_) {
        wakeAt_ = before + static_cast<std::int64_t>(kAhead);
        changed_.wait(lock, [&] { return stop_ || wakeAt_ <= taken_; });
        wakeAt_ = kNever;
      }
      if (stop_) return;
    }
    const Marks marks = mark(block);
    const std::lock_guard<std::mutex> lock(mutex_);
    if (block > taken_) slots_[slotOf(block)] = marks;
    // A block it cannot have whole ends its work: the scan reads on alone.
    if (!marks.marked) return;
  }
}

ReadAhead::Marks ReadAhead::mark(std::int64_t block) {
  Marks marks;
  marks.block = block;
  char* const data = buffer_.get();
  const std::size_t keyTail = key_.size() - 1;
  bool inRun = false;
  std::size_t begin = 0;
  std::size_t end = 0;
  auto close = [&] {
    if (inRun && begin < end) {
      marks.stretches[marks.count++] = Stretch{static_cast<std::uint32_t>(begin), static_cast<std::uint32_t>(end)};
    }
    inRun = false;
  };
  // A few parts a read: the bytes stay in the processor's nearest caches
  // while they are looked at, and the worker costs the run little memory.
  for (std::size_t at = 0; at < kBlock; at += kRead) {
    const CountResult got =
        files_.readAt(handle_, block * static_cast<std::int64_t>(kBlock) + static_cast<std::int64_t>(at), data,
                      kRead + KeyScout::kMaxKey);
    // A block it cannot have whole, the scan reads itself.
    if (got.fault != DosFault::None || got.count < kRead) return Marks{block, false, 0, {}};
    for (std::size_t from = 0; from < kRead; from += kPart) {
      const std::size_t to = from + kPart;
      // A key that begins in the part may end in the next one.
      const std::size_t scouted = std::min(to + keyTail, got.count);
      const void* firstEnd = std::memchr(data + from, '\n', kPart);
      const bool clean =
          firstEnd != nullptr && scout_.next(data, from, scouted) >= scouted && fieldsShort(data, from, to);
      if (!clean) {
        close();
        continue;
      }
      std::size_t last = to;
      while (data[last - 1] != '\n') --last;
      if (!inRun) begin = at + static_cast<std::size_t>(static_cast<const char*>(firstEnd) - data) + 1;
      inRun = true;
      end = at + last;
    }
  }
  close();
  marks.marked = true;
  return marks;
}

const ReadAhead::Marks& ReadAhead::marksOf(std::int64_t block) {
  if (current_.block == block) return current_;
  bool wake = false;
  {
    // The scan never waits for the worker: a block not yet marked it reads
    // whole, as it would alone.
    const std::lock_guard<std::mutex> lock(mutex_);
    const Marks& slot = slots_[slotOf(block)];
    current_ = slot.block == block ? slot : Marks{};
    current_.block = block;
    taken_ = block;
    wake = wakeAt_ <= block;
  }
  if (wake) changed_.notify_one();
  return current_;
}

bool ReadAhead::marksIn() {
  const std::int64_t block = offset_ / static_cast<std::int64_t>(kBlock);
  if (!workersBlock(block) || current_.block == block) return true;
  const std::lock_guard<std::mutex> lock(mutex_);
  return slots_[slotOf(block)].block == block;
}

CountResult ReadAhead::read(char* data, std::size_t size, bool pass) {
  const auto blockBytes = static_cast<std::int64_t>(kBlock);
  for (;;) {
    const std::int64_t block = offset_ / blockBytes;
    const std::int64_t start = block * blockBytes;
    std::int64_t limit = start + blockBytes;
    bool passed = false;
    if (workersBlock(block)) {
      const Marks& marks = marksOf(block);
      for (std::size_t i = 0; marks.marked && i < marks.count; ++i) {
        const std::int64_t begin = start + marks.stretches[i].begin;
        const std::int64_t end = start + marks.stretches[i].end;
        if (end <= offset_) continue;
        if (begin == offset_ && pass) {
          offset_ = end;
          passed = true;
          break;
        }
        if (begin > offset_) {
          limit = begin;
          break;
        }
      }
    }
    if (passed) continue;
    const auto want = std::min(size, static_cast<std::size_t>(limit - offset_));
    const CountResult got = files_.readAt(handle_, offset_, data, want);
    if (got.fault == DosFault::None) offset_ += static_cast<std::int64_t>(got.count);
    return got;
  }
}

}  // namespace zarpel
