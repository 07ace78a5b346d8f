#include "textfile/message_journal.h"

#include <algorithm>

#include "failure/file_fault.h"

namespace zarpel {

void MessageJournal::takeOut() {
  if (!pending_) return;
  const CutShort& cut = *pending_;
  auto fail = [&](DosFault fault) { raiseFileFault(fault, FileCall::Transfer, files_, cut.name); };

  bool ours = files_.isSameFile(cut.handle, cut.name);
  if (ours) {
    const LengthResult size = files_.length(cut.handle);
    if (size.fault != DosFault::None) fail(size.fault);
    ours = size.length == std::max(cut.formerLength, cut.position + static_cast<std::int64_t>(cut.written));
  }
  if (ours) {
    const std::string& tail = cut.formerTail;
    if (const DosFault fault = files_.seek(cut.handle, cut.position); fault != DosFault::None) fail(fault);
    if (!tail.empty()) {
      // Writing over bytes can still fall short where the host copies blocks
      // on write.
      const CountResult wrote = files_.write(cut.handle, tail.data(), tail.size());
      if (wrote.fault != DosFault::None) fail(wrote.fault);
      if (wrote.count < tail.size()) raise(Code::DiskFull, files_.displayName(cut.name));
    }
    if (const DosFault fault = files_.seek(cut.handle, cut.formerLength); fault != DosFault::None) fail(fault);
    if (const DosFault fault = files_.truncate(cut.handle); fault != DosFault::None) fail(fault);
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
