#pragma once

#include <cstddef>
#include <memory>

namespace zarpel {

// The bytes of a file open for reading and the read position in them. Every
// read of the host lands at one place, the read target; the room in front of
// it lets a line not yet ended be carried over a refill without moving the
// next read off its alignment, and a little room behind it lets the key
// scout look past the data.
class InputBuffer {
 public:
  static constexpr std::size_t kBlock = 256 * 1024;  // asked of a disk file per read
  static constexpr std::size_t kCarry = 8 * 1024;    // room for a line carried over
  static constexpr std::size_t kSlack = 128;         // zeros the scout may read past the data

  // A device is read one byte at a time: it has no blocks to wait for.
  explicit InputBuffer(bool device);

  // Where the host's next read goes, and how many bytes it asks for.
  char* readTarget() { return data_ + readAt_; }
  std::size_t readSize() const { return size_; }
  // `count` bytes came to the read target; none is the end of the data.
  void arrived(std::size_t count) {
    end_ = readAt_ + count;
    if (count == 0) moreData_ = false;
  }
  // The next bytes to fetch are those of the next read.
  void restart() { position_ = readAt_; }

  // Whether the data may go on; once it has ended it stays ended.
  bool moreData() const { return moreData_; }
  void endData() { moreData_ = false; }
  bool drained() const { return position_ == end_; }

  // The byte at the read position, which then moves past it; stepBack gives
  // it back, so that it is fetched again.
  unsigned char take() { return static_cast<unsigned char>(data_[position_++]); }
  void stepBack() { --position_; }

  // The bytes fetched next are data()[position() .. end()); a scan moves the
  // read position with moveTo.
  const char* data() const { return data_; }
  std::size_t position() const { return position_; }
  std::size_t end() const { return end_; }
  void moveTo(std::size_t position) { position_ = position; }

  // Moves the bytes from the read position on to just in front of the read
  // target, so that the next read continues them; false when the data has
  // ended or they do not fit there.
  bool carryRest();
  // After a carry whose read found no more data: the bytes carried are the
  // last, and fetching them ends at once when they are taken.
  void carriedAreLast() {
    end_ = readAt_;
    moreData_ = true;
  }

 private:
  std::unique_ptr<char[]> storage_;
  char* data_ = nullptr;  // aligned to 64 bytes, which the kernel copies fastest
  std::size_t readAt_ = 0;
  std::size_t size_ = 0;
  std::size_t end_ = 0;
  std::size_t position_ = 0;
  bool moreData_ = true;
};

}  // namespace zarpel
