/*
 * Builds, copies and cuts texts whose bytes stay charged to a text store. A store_ that is not
 * null marks a charge still held: the constructors take the room before setting it, a move hands
 * it over, and release gives it back. Parts cut from a text in a store carry charges of their own.
 */
#include "textfile/text.h"

#include <algorithm>

#include "failure/run_error.h"

namespace zarpel {

Text::Text(TextStore& store, std::string_view bytes) {
  if (bytes.size() > kMaxLength) raise(Code::IllegalFunctionCall);
  store.takeText(bytes.size());
  store_ = &store;
  bytes_.assign(bytes);
}

Text::Text(const Text& other) {
  if (other.store_ != nullptr) other.store_->takeText(other.bytes_.size());
  store_ = other.store_;
  bytes_ = other.bytes_;
}

Text& Text::operator=(const Text& other) {
  // The copy is charged while the old bytes still hold their room, so both must fit at once; a
  // raise leaves this text unchanged.
  if (this != &other) *this = Text(other);
  return *this;
}

Text& Text::operator=(Text&& other) noexcept {
  if (this != &other) {
    release();
    store_ = std::exchange(other.store_, nullptr);
    bytes_ = std::move(other.bytes_);
  }
  return *this;
}

void Text::release() {
  if (store_ != nullptr) store_->giveText(bytes_.size());
  store_ = nullptr;
  bytes_.clear();
}

namespace {

Text part(TextStore* store, std::string_view bytes) {
  // A text made without a store (the default one) only ever yields empty parts.
  return store != nullptr ? Text(*store, bytes) : Text();
}

}  // namespace

Text Text::left(long n) const {
  if (n < 0) raise(Code::IllegalFunctionCall);
  return part(store_, std::string_view(bytes_).substr(0, static_cast<std::size_t>(n)));
}

Text Text::right(long n) const {
  if (n < 0) raise(Code::IllegalFunctionCall);
  const std::size_t count = std::min(bytes_.size(), static_cast<std::size_t>(n));
  return part(store_, std::string_view(bytes_).substr(bytes_.size() - count));
}

Text Text::mid(long p, long n) const {
  if (n < 0 || p < 1) raise(Code::IllegalFunctionCall);
  const auto from = static_cast<std::size_t>(p - 1);
  // A start past the end gives an empty text, which in a store still costs 2 bytes. On "ABCDE",
  // mid(4, 9) gives "DE".
  if (from >= bytes_.size()) return part(store_, {});
  return part(store_, std::string_view(bytes_).substr(from, static_cast<std::size_t>(n)));
}

Text join(TextStore& store, std::string_view a, std::string_view b) {
  if (a.size() + b.size() > Text::kMaxLength) raise(Code::IllegalFunctionCall);
  std::string joined(a);
  joined += b;
  return Text(store, joined);
}

}  // namespace zarpel
