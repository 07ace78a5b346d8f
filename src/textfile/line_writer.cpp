#include "textfile/line_writer.h"

#include <algorithm>
#include <memory>
#include <string>

#include "failure/file_fault.h"
#include "failure/run_error.h"
#include "textfile/dos_name.h"
#include "textfile/end_mark.h"
#include "textfile/int16.h"

namespace zarpel {

namespace {

constexpr std::int64_t kTailScan = 128;

// Frees the room of a failed open and closes what it had opened.
struct OpenAttempt {
  OpenFiles& table;
  FileSystem& files;
  const FileName& name;
  std::size_t room;
  FileHandle handle = -1;

  [[noreturn]] void fail(DosFault fault, FileCall call) {
    if (handle >= 0) files.close(handle);
    table.giveRoom(room);
    raiseFileFault(fault, call, files, name);
  }
};

}  // namespace

LineWriter::LineWriter(OpenFiles& table, FileSystem& files, BreakPoll& breaks, MessageJournal& journal)
    : table_(table), files_(files), breaks_(breaks), journal_(journal) {}

void LineWriter::openAppend(std::string_view name, int number) {
  breaks_.poll();
  if (name.empty()) raise(Code::BadFileNameOrNumber);
  DosName dos = makeDosName(name, files_);
  if (!OpenFiles::validNumber(number)) raise(Code::BadFileNameOrNumber);
  if (table_.find(number) != nullptr) raise(Code::FileAlreadyOpen);
  if (dos.device) raise(Code::DeviceUnavailable, std::string(name));
  if (table_.anyOpenWithPath(dos.file.path)) raise(Code::FileAlreadyOpen);

  OpenAttempt attempt{table_, files_, dos.file, table_.takeRoom(dos.file)};
  auto openWaiting = [&](Access access) { return breaks_.waiting([&] { return files_.open(dos.file, access); }); };
  OpenResult opened = openWaiting(Access::ReadWrite);
  if (opened.fault == DosFault::FileNotFound) {
    const OpenResult created = breaks_.waiting([&] { return files_.create(dos.file); });
    if (created.fault != DosFault::None) attempt.fail(created.fault, FileCall::Create);
    attempt.handle = created.handle;
    const DosFault closed = files_.close(created.handle);
    attempt.handle = -1;
    if (closed != DosFault::None) attempt.fail(closed, FileCall::Transfer);
    opened = openWaiting(Access::ReadWrite);
  }
  if (opened.fault != DosFault::None) {
    if (opened.fault != DosFault::AccessDenied && !isSharingConflict(opened.fault)) {
      attempt.fail(opened.fault, FileCall::OpenToAppend);
    }
    // Appending reads the file's tail, so a file that opens for writing
    // only is refused all the same.
    const OpenResult writeOnly = openWaiting(Access::Write);
    if (writeOnly.fault == DosFault::None) {
      attempt.handle = writeOnly.handle;
      attempt.fail(DosFault::AccessDenied, FileCall::OpenWriteOnly);
    }
    attempt.fail(writeOnly.fault, FileCall::OpenWriteOnly);
  }

  auto file = std::make_unique<OpenFile>();
  file->mode = OpenFile::Mode::Append;
  file->handle = opened.handle;
  file->device = files_.isCharacterDevice(opened.handle);
  file->storeBytes = attempt.room;
  if (kept_ && kept_->path == dos.file.path) {
    file->append = std::move(kept_->state);
    kept_.reset();
  }
  file->name = std::move(dos.file);
  table_.enter(number, std::move(file));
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

// The message goes in with one write: behind the last byte of the file as it
// is now, or over an end-of-file mark in its last 128 bytes.
void LineWriter::deliver(int number, OpenFile& file) {
  const std::string& message = file.append.message;
  const FileHandle handle = file.handle;
  const FileCall call = transferOf(file.device);
  auto fail = [&](DosFault fault) {
    files_.close(handle);
    const FileName name = file.name;
    table_.release(number);
    raiseFileFault(fault, call, files_, name);
  };

  const LengthResult size = files_.length(handle);
  if (size.fault != DosFault::None) fail(size.fault);
  std::int64_t mark = -1;
  std::string tail;
  if (size.length > 0) {
    const std::int64_t from = std::max<std::int64_t>(size.length - kTailScan, 0);
    if (const DosFault sought = files_.seek(handle, from); sought != DosFault::None) fail(sought);
    tail.resize(static_cast<std::size_t>(size.length - from));
    std::size_t got = 0;
    while (got < tail.size()) {
      const CountResult read = files_.read(handle, tail.data() + got, tail.size() - got);
      if (read.fault != DosFault::None) fail(read.fault);
      if (read.count == 0) break;
      got += read.count;
    }
    tail.resize(got);
    if (const std::size_t at = tail.find(kEndMark); at != std::string::npos) {
      mark = from + static_cast<std::int64_t>(at);
      tail.erase(0, at);
    }
  }

  MessageJournal::CutShort where{handle, file.name, size.length, size.length, {}, 0};
  DosFault fault = DosFault::None;
  if (mark >= 0) {
    if (const DosFault sought = files_.seek(handle, mark); sought != DosFault::None) fail(sought);
    where.position = mark;
    where.formerTail = std::move(tail);
    const CountResult wrote = breaks_.waiting([&] { return files_.write(handle, message.data(), message.size()); });
    fault = wrote.fault;
    where.written = wrote.count;
  } else {
    const AppendResult appended =
        breaks_.waiting([&] { return files_.append(handle, message.data(), message.size()); });
    fault = appended.fault;
    where.written = appended.count;
    where.formerLength = where.position = appended.offset;
  }
  if (fault == DosFault::None && where.written == message.size()) return;

  if (where.written == 0) {
    files_.close(handle);
  } else {
    journal_.cutShort(std::move(where));  // the journal closes the handle
  }
  const FileName name = file.name;
  table_.release(number);
  if (fault != DosFault::None) raiseFileFault(fault, call, files_, name);
  raise(Code::DiskFull, files_.displayName(name));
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
