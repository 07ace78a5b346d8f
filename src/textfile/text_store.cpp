/*
 * Each charge is checked before it is added, so a refusal leaves used_ as it was.
 */
#include "textfile/text_store.h"

#include "failure/run_error.h"

namespace zarpel {

void TextStore::takeText(std::size_t length) {
  if (!fits(length)) raise(Code::OutOfStringSpace);
  used_ += costOf(length);
}

void TextStore::takeBuffer(std::size_t bytes) {
  if (bytes > capacity_ - used_) raise(Code::OutOfMemory);
  used_ += bytes;
}

}  // namespace zarpel
