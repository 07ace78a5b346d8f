#include "textfile/line_writer.h"

#include <algorithm>
#include <memory>
#include <string>

#include "failure/device_failure.h"
#include "failure/run_error.h"
#include "textfile/dos_name.h"
#include "textfile/transfer_fault.h"

namespace zarpel {

namespace {

constexpr char kCtrlZ = 0x1A;
constexpr std::int64_t kTailScan = 128;

// Frees the room of a failed open and closes what it had opened.
struct OpenAttempt {
  OpenFiles& table;
  FileSystem& files;
  std::size_t room;
  FileHandle handle = -1;

  [[noreturn]] void fail(Code code) {
    if (handle >= 0) files.close(handle);
    table.giveRoom(room);
    raise(code);
  }
  [[noreturn]] void failTransfer(DosFault fault) {
    if (handle >= 0) files.close(handle);
    handle = -1;
    table.giveRoom(room);
    raiseTransferFault(fault, false, files);
  }
};

}  // namespace

LineWriter::LineWriter(OpenFiles& table, FileSystem& files, BreakPoll& breaks)
    : table_(table), files_(files), breaks_(breaks) {}

void LineWriter::openAppend(std::string_view name, int number) {
  breaks_.poll();
  if (name.empty()) raise(Code::BadFileNameOrNumber);
  DosName dos = makeDosName(name, files_);
  if (!OpenFiles::validNumber(number)) raise(Code::BadFileNameOrNumber);
  if (table_.find(number) != nullptr) raise(Code::FileAlreadyOpen);
  if (dos.device) raise(Code::DeviceUnavailable);
  if (table_.anyOpenWithPath(dos.file.path)) raise(Code::FileAlreadyOpen);

  OpenAttempt attempt{table_, files_, table_.takeRoom(dos.file)};
  OpenResult opened = files_.open(dos.file, Access::ReadWrite);
  if (opened.fault == DosFault::FileNotFound) {
    const OpenResult created = files_.create(dos.file);
    if (created.fault != DosFault::None) {
      if (isDeviceFailure(created.fault)) {
        table_.giveRoom(attempt.room);
        raiseDeviceFailure(created.fault, files_);
      }
      attempt.fail(created.fault == DosFault::DirectoryFull ? Code::TooManyFiles : Code::PathFileAccessError);
    }
    attempt.handle = created.handle;
    const DosFault closed = files_.close(created.handle);
    attempt.handle = -1;
    if (closed != DosFault::None) attempt.failTransfer(closed);
    opened = files_.open(dos.file, Access::ReadWrite);
    if (opened.fault == DosFault::FileNotFound) attempt.fail(Code::FileNotFound);
  }
  if (opened.fault != DosFault::None) {
    if (isDeviceFailure(opened.fault)) {
      table_.giveRoom(attempt.room);
      raiseDeviceFailure(opened.fault, files_);
    }
    if (opened.fault == DosFault::PathNotFound) attempt.fail(Code::PathNotFound);
    if (opened.fault != DosFault::AccessDenied && !isSharingConflict(opened.fault)) {
      attempt.fail(Code::PathFileAccessError);
    }
    // Appending reads the file's tail, so a file that opens for writing
    // only is refused all the same.
    const OpenResult writeOnly = files_.open(dos.file, Access::Write);
    if (writeOnly.fault == DosFault::None) {
      attempt.handle = writeOnly.handle;
      attempt.fail(Code::PathFileAccessError);
    }
    if (isDeviceFailure(writeOnly.fault)) {
      table_.giveRoom(attempt.room);
      raiseDeviceFailure(writeOnly.fault, files_);
    }
    attempt.fail(isSharingConflict(writeOnly.fault) ? Code::PermissionDenied : Code::PathFileAccessError);
  }
  attempt.handle = opened.handle;

  // The append position: over the first end-of-file mark in the last 128
  // bytes, else behind the last byte. Nothing is cut off.
  AppendOrigin origin;
  const LengthResult size = files_.length(opened.handle);
  if (size.fault != DosFault::None) attempt.failTransfer(size.fault);
  origin.formerLength = size.length;
  origin.position = size.length;
  if (size.length > 0) {
    const std::int64_t from = std::max<std::int64_t>(size.length - kTailScan, 0);
    const DosFault sought = files_.seek(opened.handle, from);
    if (sought != DosFault::None) attempt.failTransfer(sought);
    std::string tail(static_cast<std::size_t>(size.length - from), '\0');
    std::size_t got = 0;
    while (got < tail.size()) {
      const CountResult read = files_.read(opened.handle, tail.data() + got, tail.size() - got);
      if (read.fault != DosFault::None) attempt.failTransfer(read.fault);
      if (read.count == 0) break;
      got += read.count;
    }
    tail.resize(got);
    const std::size_t mark = tail.find(kCtrlZ);
    if (mark != std::string::npos) {
      origin.position = from + static_cast<std::int64_t>(mark);
      origin.formerTail = tail.substr(mark);
    }
  }
  const DosFault positioned = files_.seek(opened.handle, origin.position);
  if (positioned != DosFault::None) attempt.failTransfer(positioned);

  auto file = std::make_unique<OpenFile>();
  file->mode = OpenFile::Mode::Append;
  file->handle = opened.handle;
  file->device = files_.isCharacterDevice(opened.handle);
  file->name = std::move(dos.file);
  file->storeBytes = attempt.room;
  file->append.buffer.reserve(kBufferSize);
  file->append.origin = std::move(origin);
  table_.enter(number, std::move(file));
}

OpenFile& LineWriter::appendTarget(int number) {
  OpenFile* file = table_.find(number);
  if (file == nullptr) raise(Code::BadFileNameOrNumber);
  if (file->mode != OpenFile::Mode::Append) raise(Code::BadFileMode);
  return *file;
}

const OpenFile& LineWriter::appendFile(int number) { return appendTarget(number); }

void LineWriter::handOver(int number, OpenFile& file) {
  std::string& buffer = file.append.buffer;
  const CountResult wrote = files_.write(file.handle, buffer.data(), buffer.size());
  if (wrote.fault == DosFault::None && wrote.count < buffer.size()) {
    // A full medium: the bytes not taken are lost and the file is let go.
    files_.close(file.handle);
    table_.release(number);
    raise(Code::DiskFull);
  }
  buffer.clear();
  if (wrote.fault != DosFault::None) raiseTransferFault(wrote.fault, file.device, files_);
}

void LineWriter::put(int number, OpenFile& file, std::string_view bytes, bool lineSafe) {
  std::string& buffer = file.append.buffer;
  while (!bytes.empty()) {
    if (buffer.size() == kBufferSize) handOver(number, file);
    const std::size_t take = std::min(bytes.size(), kBufferSize - buffer.size());
    const std::size_t from = buffer.size();
    buffer.append(bytes.substr(0, take));
    if (lineSafe) {
      std::replace_if(buffer.begin() + static_cast<std::ptrdiff_t>(from), buffer.end(),
                      [](char c) { return c == '\r' || c == '\n'; }, ' ');
    }
    bytes.remove_prefix(take);
  }
}

void LineWriter::writeText(int number, std::string_view text) {
  breaks_.poll();
  put(number, appendTarget(number), text, true);
}

void LineWriter::writeInteger(int number, std::int16_t value) {
  breaks_.poll();
  OpenFile& file = appendTarget(number);
  std::string item(1, value < 0 ? '-' : ' ');
  item += std::to_string(value < 0 ? -static_cast<int>(value) : static_cast<int>(value));
  item += ' ';
  put(number, file, item, false);
}

void LineWriter::endLine(int number) {
  breaks_.poll();
  put(number, appendTarget(number), "\r\n", false);
}

void LineWriter::close(int number) {
  breaks_.poll();
  OpenFile* file = table_.find(number);
  if (file == nullptr) return;
  const bool device = file->device;
  const FileHandle handle = file->handle;
  DosFault fault = DosFault::None;
  bool shortWrite = false;
  if (file->mode == OpenFile::Mode::Append && !file->append.buffer.empty()) {
    const std::string& buffer = file->append.buffer;
    const CountResult wrote = files_.write(handle, buffer.data(), buffer.size());
    fault = wrote.fault;
    shortWrite = fault == DosFault::None && wrote.count < buffer.size();
  }
  const DosFault closed = files_.close(handle);
  table_.release(number);
  if (shortWrite) raise(Code::DiskFull);
  if (fault == DosFault::None) fault = closed;
  if (fault != DosFault::None) raiseTransferFault(fault, device, files_);
}

}  // namespace zarpel
