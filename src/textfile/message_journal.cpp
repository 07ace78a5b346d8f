#include "textfile/message_journal.h"

#include "failure/run_error.h"
#include "textfile/transfer_fault.h"

namespace zarpel {

void MessageJournal::begin(const OpenFile& file) {
  if (!pending_) pending_ = Begun{file.name, file.append.origin};
}

void MessageJournal::takeOut() {
  if (!pending_) return;
  // The message stays pending until it is out, so that a run which goes on
  // closing after a failure here can try once more.
  const Begun& begun = *pending_;

  const OpenResult opened = files_.open(begun.name, Access::ReadWrite);
  // Nothing to take out of a file that is gone.
  if (opened.fault == DosFault::FileNotFound) {
    pending_.reset();
    return;
  }
  if (opened.fault != DosFault::None) raiseTransferFault(opened.fault, false, files_);

  const std::string& tail = begun.origin.formerTail;
  DosFault fault = files_.seek(opened.handle, begun.origin.position);
  bool shortWrite = false;
  if (fault == DosFault::None && !tail.empty()) {
    // Writing over bytes can still fall short where the host copies blocks
    // on write; the length is given back all the same.
    const CountResult wrote = files_.write(opened.handle, tail.data(), tail.size());
    fault = wrote.fault;
    shortWrite = fault == DosFault::None && wrote.count < tail.size();
  }
  if (fault == DosFault::None) fault = files_.seek(opened.handle, begun.origin.formerLength);
  if (fault == DosFault::None) fault = files_.truncate(opened.handle);
  const DosFault closed = files_.close(opened.handle);
  if (fault == DosFault::None) fault = closed;
  if (fault != DosFault::None) raiseTransferFault(fault, false, files_);
  if (shortWrite) raise(Code::DiskFull);
  pending_.reset();
}

}  // namespace zarpel
