#include "textfile/message_journal.h"

#include "textfile/transfer_fault.h"

namespace zarpel {

void MessageJournal::begin(const OpenFile& file) {
  if (!pending_) pending_ = Begun{file.name, file.append.origin};
}

void MessageJournal::takeOut() {
  if (!pending_) return;
  const Begun begun = std::move(*pending_);
  pending_.reset();

  const OpenResult opened = files_.open(begun.name, Access::ReadWrite);
  // Nothing to take out of a file that is gone.
  if (opened.fault == DosFault::FileNotFound) return;
  if (opened.fault != DosFault::None) raiseTransferFault(opened.fault, false, files_);

  const std::string& tail = begun.origin.formerTail;
  DosFault fault = files_.seek(opened.handle, begun.origin.position);
  if (fault == DosFault::None && !tail.empty()) {
    fault = files_.write(opened.handle, tail.data(), tail.size()).fault;
  }
  if (fault == DosFault::None) fault = files_.seek(opened.handle, begun.origin.formerLength);
  if (fault == DosFault::None) fault = files_.truncate(opened.handle);
  const DosFault closed = files_.close(opened.handle);
  if (fault == DosFault::None) fault = closed;
  if (fault != DosFault::None) raiseTransferFault(fault, false, files_);
}

}  // namespace zarpel
