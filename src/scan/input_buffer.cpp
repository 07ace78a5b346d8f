#include "scan/input_buffer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace zarpel {

InputBuffer::InputBuffer(bool device) : readAt_(device ? 0 : kCarry), size_(device ? 1 : kBlock) {
  const std::size_t total = readAt_ + size_ + kSlack + 64;
  storage_ = std::make_unique_for_overwrite<char[]>(total);
  const auto address = reinterpret_cast<std::uintptr_t>(storage_.get());
  data_ = storage_.get() + ((64 - address % 64) % 64);
  std::fill(data_ + readAt_ + size_, data_ + readAt_ + size_ + kSlack, '\0');
  end_ = position_ = readAt_;
}

bool InputBuffer::carryRest() {
  const std::size_t rest = end_ - position_;
  if (!moreData_ || rest > std::min(kCarry, readAt_)) return false;
  std::memmove(data_ + readAt_ - rest, data_ + position_, rest);
  position_ = readAt_ - rest;
  return true;
}

}  // namespace zarpel
