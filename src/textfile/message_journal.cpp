#include "textfile/message_journal.h"

#include "failure/file_fault.h"
#include "textfile/bytes_at.h"

namespace zarpel {

namespace {

// The message's bytes as blanks, its line ends kept and its last byte a line
// feed: a run of empty lines and blanks that ends where the message ended.
std::string blanked(const std::string& own) {
  std::string blanks = own;
  for (char& c : blanks) {
    if (c != '\r' && c != '\n') c = ' ';
  }
  if (!blanks.empty()) blanks.back() = '\n';
  return blanks;
}

}  // namespace

void MessageJournal::takeOut() {
  if (!pending_) return;
  CutShort& cut = *pending_;
  auto fail = [&](DosFault fault) { raiseFileFault(fault, FileStep::Transfer, files_, cut.name); };

  if (!cut.own.empty()) {
    // What of the message is still there, read again right before acting,
    // and the length last, right before the cut: a program that appends
    // between that look and the cut still loses its bytes, which no host
    // call prevents.
    BytesAt there = readBytesAt(files_, cut.handle, cut.position, cut.own.size());
    if (there.fault != DosFault::None) fail(there.fault);
    if (const DosFault fault = files_.seek(cut.handle, cut.position); fault != DosFault::None) fail(fault);
    const LengthResult size = files_.length(cut.handle);
    if (size.fault != DosFault::None) fail(size.fault);
    const std::int64_t ends = cut.position + static_cast<std::int64_t>(there.bytes.size());
    if (!there.bytes.empty() && cut.own.compare(0, there.bytes.size(), there.bytes) == 0) {
      if (size.length == ends && !cut.whole) {
        if (const DosFault fault = files_.truncate(cut.handle); fault != DosFault::None) fail(fault);
      } else if (size.length >= ends && there.bytes.size() == cut.own.size()) {
        std::string blanks = blanked(cut.own);
        // The unended line before a message that went in whole gets its end.
        if (cut.whole && blanks.size() >= 2) blanks.replace(0, 2, "\r\n");
        // Writing over bytes can still fall short where the host copies
        // blocks on write.
        const CountResult wrote = files_.write(cut.handle, blanks.data(), blanks.size());
        // The blanks that went in are its own bytes now, for the next try.
        cut.own.replace(0, wrote.count, blanks, 0, wrote.count);
        if (wrote.fault != DosFault::None) fail(wrote.fault);
        if (wrote.count < blanks.size()) fail(DosFault::DiskFull);
      }
    }
    cut.own.clear();
  }
  const CutShort done = std::move(*pending_);
  pending_.reset();
  if (const DosFault fault = files_.close(done.handle); fault != DosFault::None) {
    raiseFileFault(fault, FileStep::Transfer, files_, done.name);
  }
}

void MessageJournal::abandon() {
  if (!pending_) return;
  files_.close(pending_->handle);
  pending_.reset();
}

}  // namespace zarpel
