#include "textfile/message_journal.h"

#include "failure/file_fault.h"
#include "textfile/end_mark.h"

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
  auto fail = [&](DosFault fault) { raiseFileFault(fault, FileCall::Transfer, files_, cut.name); };

  if (files_.isSameFile(cut.handle, cut.name)) {
    // The look at the length right before the cut: a program that appends
    // between the two still loses its bytes, which no host call prevents.
    if (const DosFault fault = files_.seek(cut.handle, cut.position); fault != DosFault::None) fail(fault);
    const LengthResult size = files_.length(cut.handle);
    if (size.fault != DosFault::None) fail(size.fault);
    const std::int64_t end = cut.position + static_cast<std::int64_t>(cut.own.size());
    if (size.length == end) {
      if (const DosFault fault = files_.truncate(cut.handle); fault != DosFault::None) fail(fault);
      // Cut: a second try finds the message gone and only puts the mark back.
      cut.own.clear();
      // Only while nothing came after the cut: a mark before another
      // program's message would cost it its first line.
      const LengthResult cutTo = files_.length(cut.handle);
      if (cutTo.fault != DosFault::None) fail(cutTo.fault);
      if (cut.mark >= 0 && cutTo.length == cut.position) {
        const ChangeResult back = files_.changeByte(cut.handle, cut.mark, '\n', kEndMark);
        if (back.fault != DosFault::None) fail(back.fault);
        if (back.found && !back.changed) raise(Code::DiskFull, files_.displayName(cut.name));
      }
    } else if (size.length > end && !cut.own.empty()) {
      const std::string blanks = blanked(cut.own);
      // Writing over bytes can still fall short where the host copies blocks
      // on write.
      const CountResult wrote = files_.write(cut.handle, blanks.data(), blanks.size());
      if (wrote.fault != DosFault::None) fail(wrote.fault);
      if (wrote.count < blanks.size()) raise(Code::DiskFull, files_.displayName(cut.name));
    }
  }
  const CutShort done = std::move(*pending_);
  pending_.reset();
  if (const DosFault fault = files_.close(done.handle); fault != DosFault::None) {
    raiseFileFault(fault, FileCall::Transfer, files_, done.name);
  }
}

void MessageJournal::abandon() {
  if (!pending_) return;
  files_.close(pending_->handle);
  pending_.reset();
}

}  // namespace zarpel
