#pragma once

#include <cstddef>

namespace zarpel {

// The one store that every text alive in a run shares with the buffers and
// names of open files. Its size is that of the data segment the server had
// on DOS, so a run that would have run out of room there runs out here too.
class TextStore {
 public:
  static constexpr std::size_t kCapacity = 52298;

  explicit TextStore(std::size_t capacity = kCapacity) : capacity_(capacity) {}
  TextStore(const TextStore&) = delete;
  TextStore& operator=(const TextStore&) = delete;

  // What a text of `length` bytes costs: its length rounded up to even, plus
  // the 2 bytes of its descriptor.
  static constexpr std::size_t costOf(std::size_t length) { return (length + 1) / 2 * 2 + 2; }

  // Raise 14 when a text of `length` bytes does not fit.
  void takeText(std::size_t length);
  // Raise 7 when a file's buffer and name do not fit.
  void takeBuffer(std::size_t bytes);
  // Whether a text of `length` bytes would fit now.
  bool fits(std::size_t length) const { return costOf(length) <= capacity_ - used_; }
  // The longest text that would fit now, at most the longest a text may be.
  std::size_t longestFitting(std::size_t longestText) const {
    const std::size_t free = capacity_ - used_;
    const std::size_t fitting = free >= 2 ? (free - 2) / 2 * 2 : 0;
    return fitting < longestText ? fitting : longestText;
  }

  void giveText(std::size_t length) { used_ -= costOf(length); }
  void giveBuffer(std::size_t bytes) { used_ -= bytes; }
  std::size_t used() const { return used_; }
  std::size_t capacity() const { return capacity_; }

 private:
  std::size_t capacity_;
  std::size_t used_ = 0;
};

}  // namespace zarpel
