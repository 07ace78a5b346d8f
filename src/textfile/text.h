#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "textfile/text_store.h"

namespace zarpel {

// A byte string of 0 to 32767 bytes that holds its room in the text store for
// as long as it lives. Positions count from 1; comparison is byte for byte.
class Text {
 public:
  static constexpr std::size_t kMaxLength = 32767;

  Text() = default;
  // Raises 14 when the store has no room for it.
  Text(TextStore& store, std::string_view bytes);
  Text(const Text& other);
  Text& operator=(const Text& other);
  Text(Text&& other) noexcept : store_(std::exchange(other.store_, nullptr)), bytes_(std::move(other.bytes_)) {}
  Text& operator=(Text&& other) noexcept;
  ~Text() { release(); }

  std::string_view view() const { return bytes_; }
  std::size_t length() const { return bytes_.size(); }
  bool empty() const { return bytes_.empty(); }
  // The byte at position p (from 1), or nothing past the end.
  int at(std::size_t p) const { return p >= 1 && p <= bytes_.size() ? static_cast<unsigned char>(bytes_[p - 1]) : -1; }

  // The leftmost / rightmost n bytes; n below 0 raises 5.
  Text left(long n) const;
  Text right(long n) const;
  // At most n bytes from position p; n below 0 or p below 1 raises 5.
  Text mid(long p, long n) const;

  friend bool operator==(const Text& a, const Text& b) { return a.bytes_ == b.bytes_; }
  friend bool operator==(const Text& a, std::string_view b) { return a.bytes_ == b; }

 private:
  void release();

  TextStore* store_ = nullptr;
  std::string bytes_;
};

// Joins two texts into a new one in `store`; more than 32767 bytes together
// raises 5.
Text join(TextStore& store, std::string_view a, std::string_view b);

}  // namespace zarpel
