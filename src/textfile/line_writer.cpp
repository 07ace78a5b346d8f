#include "textfile/line_writer.h"

#include <algorithm>
#include <memory>
#include <string>

#include "failure/file_fault.h"
#include "failure/run_error.h"
#include "scan/end_mark.h"
#include "textfile/bytes_at.h"
#include "textfile/int16.h"

namespace zarpel {

namespace {

constexpr std::int64_t kTailScan = 128;

}  // namespace

LineWriter::LineWriter(OpenFiles& table, FileSystem& files, BreakPoll& breaks, MessageJournal& journal)
    : table_(table), files_(files), breaks_(breaks), journal_(journal) {}

// Only the name and the number are taken here: the file is opened when the
// message goes in, so that it goes to the file that is "mail.in" then.
void LineWriter::openAppend(std::string_view name, int number) {
  breaks_.poll();
  DosName dos = table_.checkOpen(name, number);
  if (table_.anyOpenWithPath(dos.file.path)) raise(Code::FileAlreadyOpen);

  auto file = std::make_unique<OpenFile>();
  file->mode = OpenFile::Mode::Append;
  file->storeBytes = table_.takeRoom(dos.file);
  if (kept_ && kept_->path == dos.file.path) {
    file->append = std::move(kept_->state);
    kept_.reset();
  }
  file->name = std::move(dos.file);
  table_.enter(number, std::move(file));
}

FileHandle LineWriter::openTarget(int number, const FileName& name) {
  FileHandle opened = -1;
  auto fail = [&](DosFault fault, FileStep step) {
    if (opened >= 0) files_.close(opened);
    table_.release(number);
    raiseFileFault(fault, step, files_, name);
  };
  // The file is opened for reading and writing, or made when it is missing,
  // in one call: a file that went away since the last message is made anew,
  // and the handle of the create is the one written through, so no other
  // program can take the file away between a create and an open.
  const OpenResult result = breaks_.waiting([&] { return files_.create(name); });
  if (result.fault == DosFault::None) return result.handle;
  if (result.fault == DosFault::PathNotFound) fail(result.fault, FileStep::OpenToAppend);
  if (result.fault != DosFault::AccessDenied && !isSharingConflict(result.fault)) {
    fail(result.fault, FileStep::Create);
  }
  // Appending reads the file's tail, so a file that opens for writing only
  // is refused all the same.
  const OpenResult writeOnly = breaks_.waiting([&] { return files_.open(name, Access::Write); });
  if (writeOnly.fault == DosFault::None) {
    opened = writeOnly.handle;
    fail(DosFault::AccessDenied, FileStep::OpenWriteOnly);
  }
  fail(writeOnly.fault, FileStep::OpenWriteOnly);
  return -1;  // not reached: fail raises
}

OpenFile& LineWriter::appendTarget(int number) {
  OpenFile* file = table_.find(number);
  if (file == nullptr) raise(Code::BadFileNameOrNumber);
  if (file->mode != OpenFile::Mode::Append) raise(Code::BadFileMode);
  return *file;
}

void LineWriter::put(OpenFile& file, std::string_view bytes, Item item) {
  AppendState& out = file.append;
  for (char c : bytes) {
    if (item == Item::Text) {
      if (c == '\r' || c == '\n') c = ' ';
      // The BBS takes a piece that begins with '/' as a command: "/EX"
      // would end the message there.
      if (c == '/' && out.column % kPieceBytes == 0) {
        out.message += ' ';
        ++out.column;
      }
    }
    out.message += c;
    ++out.column;
  }
}

void LineWriter::writeText(int number, std::string_view text) {
  breaks_.poll();
  put(appendTarget(number), text, Item::Text);
}

void LineWriter::writeInteger(int number, std::int16_t value) {
  breaks_.poll();
  put(appendTarget(number), integerItem(value), Item::Text);
}

void LineWriter::writeCommand(int number, std::string_view text) {
  breaks_.poll();
  put(appendTarget(number), text, Item::Command);
}

void LineWriter::endLine(int number) {
  breaks_.poll();
  OpenFile& file = appendTarget(number);
  file.append.message += "\r\n";
  file.append.column = 0;
}

// The message goes in with one write behind the last byte of the file as it
// is now, and only once the file has room for all of it. Where the host's BBS
// stops reading at an end mark, a mark in the last 128 bytes first becomes a
// line feed in place (the bytes behind it may be another program's);
// elsewhere nothing is written but at the end.
void LineWriter::deliver(int number, OpenFile& file, bool again) {
  const FileName name = file.name;
  const FileHandle handle = openTarget(number, name);
  file.handle = handle;
  file.device = files_.isCharacterDevice(handle);
  const FileStep step = transferOf(file.device);
  auto fail = [&](DosFault fault) {
    files_.close(handle);
    table_.release(number);
    raiseFileFault(fault, step, files_, name);
  };

  const bool marksEndReading = files_.importStopsAtEndMark();
  const LengthResult size = files_.length(handle);
  if (size.fault != DosFault::None) fail(size.fault);
  const std::int64_t from = std::max<std::int64_t>(size.length - (marksEndReading ? kTailScan : 1), 0);
  std::string tail;
  if (size.length > 0) {
    BytesAt read = readBytesAt(files_, handle, from, static_cast<std::size_t>(size.length - from));
    if (read.fault != DosFault::None) fail(read.fault);
    tail = std::move(read.bytes);
  }

  std::int64_t mark = -1;
  if (const std::size_t at = tail.find(kEndMark); marksEndReading && at != std::string::npos) {
    mark = from + static_cast<std::int64_t>(at);
    tail[at] = '\n';  // as it will be
  }
  // A last line without its end (a mark, a torn message, another program's
  // "/EX") would take the message's address line into it. Written anew after
  // another program's write got between the look and the append, the
  // message takes a line end of its own whatever it finds: that program may
  // be at it again, and an empty line costs nothing.
  std::string message = again || (!tail.empty() && tail.back() != '\n') ? "\r\n" : "";
  message += file.append.message;

  // Room first: a message the file cannot take whole is not begun.
  if (const DosFault room = files_.reserve(handle, message.size()); room != DosFault::None) fail(room);
  bool changedMark = false;
  if (mark >= 0) {
    // Only while the byte is still the mark: another program may have cut
    // or rewritten the file since the look.
    const ChangeResult changed = files_.changeByte(handle, mark, kEndMark, '\n');
    if (changed.fault != DosFault::None) fail(changed.fault);
    if (changed.found && !changed.changed) fail(DosFault::DiskFull);
    changedMark = changed.changed;
  }

  auto appendOnce = [&] { return files_.append(handle, message.data(), message.size()); };
  // Once the mark is a line feed no break may come between it and the
  // message; a disk file's write waits for nothing anyway.
  AppendResult appended = changedMark ? appendOnce() : breaks_.waiting(appendOnce);
  while (appended.fault == DosFault::Interrupted) appended = appendOnce();
  if (appended.fault == DosFault::None && appended.count == message.size()) {
    if (appended.offset && *appended.offset != size.length) mend(number, file, *appended.offset, message, again);
    return;
  }

  // The journal holds the handle from now on, where there is something to
  // take out and its place is known; a mark made a line feed stays one, as
  // it ends the old text just as well.
  if (appended.count > 0 && appended.offset) {
    journal_.cutShort(MessageJournal::CutShort{handle, name, *appended.offset, message.substr(0, appended.count)});
  } else {
    files_.close(handle);
  }
  file.handle = -1;
  table_.release(number);
  if (appended.fault != DosFault::None) raiseFileFault(appended.fault, step, files_, name);
  raise(Code::DiskFull, files_.displayName(name));
}

// Another program appended, emptied or rewrote the file between the look
// and the write: what now stands before the message may be a last line
// without its end, which would take the message's address line (or, for the
// Windows BBS, a mark that stops its reading). A mark becomes a line feed;
// behind any other such line the message is blanked where it stands, which
// the BBS passes over, and written anew, once, behind a line end of its own
// (deliver's `again`).
// The message is in: a refusal while looking changes nothing of it and is
// passed over.
void LineWriter::mend(int number, OpenFile& file, std::int64_t offset, const std::string& message, bool again) {
  if (offset == 0 || message.rfind("\r\n", 0) == 0) return;
  const BytesAt before = readBytesAt(files_, file.handle, offset - 1, 1);
  if (before.fault != DosFault::None || before.bytes.size() != 1 || before.bytes[0] == '\n') return;
  if (files_.importStopsAtEndMark() && before.bytes[0] == kEndMark) {
    files_.changeByte(file.handle, offset - 1, kEndMark, '\n');
    return;
  }
  if (again) return;
  journal_.cutShort(MessageJournal::CutShort{file.handle, file.name, offset, message, true});
  file.handle = -1;
  journal_.takeOut();
  deliver(number, file, true);
}

void LineWriter::close(int number) {
  breaks_.poll();
  OpenFile* file = table_.find(number);
  if (file == nullptr) return;
  if (file->mode == OpenFile::Mode::Append && !file->append.message.empty()) deliver(number, *file);
  table_.close(number);
}

void LineWriter::closeUnfinished(int number) {
  breaks_.poll();
  OpenFile& file = appendTarget(number);
  kept_ = Kept{file.name.path, std::move(file.append)};
  file.append = AppendState{};
  table_.close(number);
}

}  // namespace zarpel
