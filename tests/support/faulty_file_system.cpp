#include "support/faulty_file_system.h"

#include <algorithm>
#include <utility>

#include "platform/dos_path.h"

namespace zarpel {

std::ostream& operator<<(std::ostream& out, DosFault fault) { return out << faultName(fault); }

}  // namespace zarpel

namespace zarpel::testing {
namespace {

std::size_t indexOf(FileSystemCall op) { return static_cast<std::size_t>(op); }

// The one spelling under which two DOS paths are compared.
std::string comparable(const std::string& dosPath) {
  // Purely textual: "c:/bbs//req.in/" becomes "C:\BBS\REQ.IN". The current directory is not
  // applied, so a relative path and a full one to the same file stay different.
  std::string out;
  for (char c : dosPath) {
    if (c == '/') c = '\\';
    c = dosUpper(c);
    if (c == '\\' && !out.empty() && out.back() == '\\') continue;
    out += c;
  }
  // A trailing backslash goes, except where it means the root: "\" is kept by the size test and
  // "C:\" by the colon test.
  if (out.size() > 1 && out.back() == '\\' && out[out.size() - 2] != ':') out.pop_back();
  return out;
}

}  // namespace

std::string_view nameOf(FileSystemCall op) {
  switch (op) {
    case FileSystemCall::Open: return "Open";
    case FileSystemCall::Create: return "Create";
    case FileSystemCall::Read: return "Read";
    case FileSystemCall::Write: return "Write";
    case FileSystemCall::Append: return "Append";
    case FileSystemCall::Reserve: return "Reserve";
    case FileSystemCall::ChangeByte: return "ChangeByte";
    case FileSystemCall::Seek: return "Seek";
    case FileSystemCall::Length: return "Length";
    case FileSystemCall::Truncate: return "Truncate";
    case FileSystemCall::Close: return "Close";
  }
  return "?";
}

std::ostream& operator<<(std::ostream& out, FileSystemCall op) { return out << nameOf(op); }

std::ostream& operator<<(std::ostream& out, const CallRecord& record) {
  return out << "{" << record.op << " \"" << record.path << "\" size " << record.size << " done " << record.done
             << " fault " << record.fault << " handle " << record.handle << " access "
             << static_cast<int>(record.access) << "}";
}

FaultyFileSystem::FaultyFileSystem(FileSystem& inner) : inner_(inner) {}

void FaultyFileSystem::failCall(FileSystemCall op, int nth, DosFault fault) { nthFaults_.push_back({op, nth, fault}); }

void FaultyFileSystem::shortWrite(int nth, std::size_t takes) { shortWrites_[nth] = takes; }

void FaultyFileSystem::shortAppend(int nth, std::size_t takes) { shortAppends_[nth] = takes; }

void FaultyFileSystem::failPath(FileSystemCall op, const std::string& dosPath, DosFault fault) {
  pathFaults_.push_back({op, comparable(dosPath), fault});
}

void FaultyFileSystem::failAt(int nthCallOverall, DosFault fault) { overallFaults_[nthCallOverall] = fault; }

void FaultyFileSystem::shortWriteAt(int nthCallOverall, std::size_t takes) {
  overallShortWrites_[nthCallOverall] = takes;
}

void FaultyFileSystem::failSpot(const std::string& dosPath, std::int64_t offset, DosFault fault) {
  spots_.push_back({comparable(dosPath), offset, fault});
}

DosFault FaultyFileSystem::spotFault(FileHandle handle, std::int64_t offset, std::size_t size) const {
  const auto known = paths_.find(handle);
  if (known == paths_.end()) return DosFault::None;
  const std::string path = comparable(known->second);
  for (const Spot& spot : spots_) {
    if (spot.path == path && spot.offset >= offset && spot.offset - offset < static_cast<std::int64_t>(size)) {
      return spot.fault;
    }
  }
  return DosFault::None;
}

void FaultyFileSystem::reset() {
  spots_.clear();
  nthFaults_.clear();
  shortWrites_.clear();
  shortAppends_.clear();
  pathFaults_.clear();
  overallFaults_.clear();
  overallShortWrites_.clear();
  log_.clear();
  counts_.fill(0);
  calls_ = 0;
}

const std::vector<CallRecord>& FaultyFileSystem::log() const { return log_; }

int FaultyFileSystem::count(FileSystemCall op) const { return counts_[indexOf(op)]; }

int FaultyFileSystem::calls() const { return calls_; }

FaultyFileSystem::Decision FaultyFileSystem::begin(CallRecord& record) {
  const int nth = ++counts_[indexOf(record.op)];
  const int overall = ++calls_;
  if (beforeCall) beforeCall(record);

  Decision decision;
  auto fail = [&](DosFault fault) {
    if (decision.fault == DosFault::None) decision.fault = fault;
  };
  if (auto at = overallFaults_.find(overall); at != overallFaults_.end()) fail(at->second);
  for (const NthFault& rule : nthFaults_) {
    if (rule.op == record.op && rule.nth == nth) fail(rule.fault);
  }
  const std::string path = comparable(record.path);
  for (const PathFault& rule : pathFaults_) {
    if (rule.op == record.op && rule.path == path) fail(rule.fault);
  }
  if (record.op == FileSystemCall::Write || record.op == FileSystemCall::Append ||
      record.op == FileSystemCall::ChangeByte || record.op == FileSystemCall::Reserve) {
    if (record.op == FileSystemCall::Write || record.op == FileSystemCall::Append) {
      const auto& shorts = record.op == FileSystemCall::Write ? shortWrites_ : shortAppends_;
      if (auto at = shorts.find(nth); at != shorts.end()) decision.takes = at->second;
    }
    if (auto at = overallShortWrites_.find(overall); at != overallShortWrites_.end()) {
      decision.takes = std::min(decision.takes, at->second);
    }
  }
  return decision;
}

CallRecord FaultyFileSystem::recordFor(FileSystemCall op, FileHandle handle) const {
  CallRecord record;
  record.op = op;
  record.handle = handle;
  if (auto known = paths_.find(handle); known != paths_.end()) record.path = known->second;
  return record;
}

// Records enter the log as calls complete, so a call made from within beforeCall stands ahead of
// the one that triggered it.
void FaultyFileSystem::finish(CallRecord record) { log_.push_back(std::move(record)); }

char FaultyFileSystem::currentDrive() { return inner_.currentDrive(); }

std::optional<std::string> FaultyFileSystem::currentDirectory(char drive) { return inner_.currentDirectory(drive); }

OpenResult FaultyFileSystem::open(const FileName& name, Access access) {
  CallRecord record{FileSystemCall::Open, name.path};
  record.access = access;
  const Decision decision = begin(record);
  OpenResult result{decision.fault, -1};
  if (decision.fault == DosFault::None) result = inner_.open(name, access);
  if (result.fault == DosFault::None) paths_[result.handle] = name.path;
  record.fault = result.fault;
  record.handle = result.handle;
  finish(std::move(record));
  return result;
}

OpenResult FaultyFileSystem::create(const FileName& name) {
  CallRecord record{FileSystemCall::Create, name.path};
  record.access = Access::ReadWrite;
  const Decision decision = begin(record);
  OpenResult result{decision.fault, -1};
  if (decision.fault == DosFault::None) result = inner_.create(name);
  if (result.fault == DosFault::None) paths_[result.handle] = name.path;
  record.fault = result.fault;
  record.handle = result.handle;
  finish(std::move(record));
  return result;
}

CountResult FaultyFileSystem::read(FileHandle handle, char* data, std::size_t size) {
  CallRecord record = recordFor(FileSystemCall::Read, handle);
  record.size = size;
  Decision decision = begin(record);
  std::int64_t& position = positions_[handle];
  if (decision.fault == DosFault::None) decision.fault = spotFault(handle, position, size);
  CountResult result{decision.fault, 0};
  if (decision.fault == DosFault::None) result = inner_.read(handle, data, size);
  position += static_cast<std::int64_t>(result.count);
  record.done = result.count;
  record.fault = result.fault;
  finish(std::move(record));
  return result;
}

CountResult FaultyFileSystem::readAt(FileHandle handle, std::int64_t offset, char* data, std::size_t size) {
  const DosFault fault = spotFault(handle, offset, size);
  if (fault != DosFault::None) return CountResult{fault, 0};
  return inner_.readAt(handle, offset, data, size);
}

CountResult FaultyFileSystem::write(FileHandle handle, const char* data, std::size_t size) {
  CallRecord record = recordFor(FileSystemCall::Write, handle);
  record.size = size;
  const Decision decision = begin(record);
  CountResult result{decision.fault, 0};
  if (decision.fault == DosFault::None) result = inner_.write(handle, data, std::min(size, decision.takes));
  record.done = result.count;
  record.fault = result.fault;
  finish(std::move(record));
  return result;
}

AppendResult FaultyFileSystem::append(FileHandle handle, const char* data, std::size_t size) {
  CallRecord record = recordFor(FileSystemCall::Append, handle);
  record.size = size;
  const Decision decision = begin(record);
  AppendResult result{decision.fault, 0, std::nullopt};
  if (decision.fault == DosFault::None) result = inner_.append(handle, data, std::min(size, decision.takes));
  record.done = result.count;
  record.fault = result.fault;
  finish(std::move(record));
  return result;
}

DosFault FaultyFileSystem::reserve(FileHandle handle, std::size_t bytes) {
  CallRecord record = recordFor(FileSystemCall::Reserve, handle);
  record.size = bytes;
  const Decision decision = begin(record);
  DosFault fault = decision.fault;
  // A medium that takes fewer bytes than these has no room for them.
  if (fault == DosFault::None) fault = decision.takes < bytes ? DosFault::DiskFull : inner_.reserve(handle, bytes);
  record.fault = fault;
  finish(std::move(record));
  return fault;
}

ChangeResult FaultyFileSystem::changeByte(FileHandle handle, std::int64_t offset, char from, char to) {
  CallRecord record = recordFor(FileSystemCall::ChangeByte, handle);
  record.size = offset < 0 ? 0 : static_cast<std::size_t>(offset);
  const Decision decision = begin(record);
  ChangeResult result{decision.fault, false, false};
  // A short write of no bytes: the medium takes not even the one.
  if (decision.fault == DosFault::None) {
    result = inner_.changeByte(handle, offset, from, decision.takes > 0 ? to : from);
    if (decision.takes == 0) result.changed = false;
  }
  record.done = result.changed ? 1 : 0;
  record.fault = result.fault;
  finish(std::move(record));
  return result;
}

DosFault FaultyFileSystem::seek(FileHandle handle, std::int64_t offset) {
  CallRecord record = recordFor(FileSystemCall::Seek, handle);
  record.size = offset < 0 ? 0 : static_cast<std::size_t>(offset);
  const Decision decision = begin(record);
  record.fault = decision.fault == DosFault::None ? inner_.seek(handle, offset) : decision.fault;
  if (record.fault == DosFault::None) positions_[handle] = offset;
  const DosFault fault = record.fault;
  finish(std::move(record));
  return fault;
}

LengthResult FaultyFileSystem::length(FileHandle handle) {
  CallRecord record = recordFor(FileSystemCall::Length, handle);
  const Decision decision = begin(record);
  LengthResult result{decision.fault, 0};
  if (decision.fault == DosFault::None) result = inner_.length(handle);
  record.done = result.length < 0 ? 0 : static_cast<std::size_t>(result.length);
  record.fault = result.fault;
  finish(std::move(record));
  return result;
}

DosFault FaultyFileSystem::truncate(FileHandle handle) {
  CallRecord record = recordFor(FileSystemCall::Truncate, handle);
  const Decision decision = begin(record);
  record.fault = decision.fault == DosFault::None ? inner_.truncate(handle) : decision.fault;
  const DosFault fault = record.fault;
  finish(std::move(record));
  return fault;
}

DosFault FaultyFileSystem::close(FileHandle handle) {
  CallRecord record = recordFor(FileSystemCall::Close, handle);
  const Decision decision = begin(record);
  // The handle goes whatever the close reports.
  const DosFault innerFault = inner_.close(handle);
  paths_.erase(handle);
  positions_.erase(handle);
  record.fault = decision.fault == DosFault::None ? innerFault : decision.fault;
  const DosFault fault = record.fault;
  finish(std::move(record));
  return fault;
}

bool FaultyFileSystem::importStopsAtEndMark() const { return inner_.importStopsAtEndMark(); }

std::string FaultyFileSystem::displayName(const FileName& name) { return inner_.displayName(name); }

bool FaultyFileSystem::isCharacterDevice(FileHandle handle) { return inner_.isCharacterDevice(handle); }

void FaultyFileSystem::setRawMode(FileHandle handle) { inner_.setRawMode(handle); }

void FaultyFileSystem::resetDisks() { inner_.resetDisks(); }

}  // namespace zarpel::testing
