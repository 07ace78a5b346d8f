#include "textfile/field_reader.h"

#include <array>
#include <memory>

#include "failure/file_fault.h"
#include "failure/run_error.h"
#include "textfile/dos_name.h"
#include "textfile/end_mark.h"
#include "textfile/integer_field.h"

namespace zarpel {

namespace {

constexpr int kEnd = -1;
constexpr auto kCtrlZ = static_cast<unsigned char>(kEndMark);

using Stops = std::array<bool, 256>;

constexpr Stops stopsOf(std::string_view bytes) {
  Stops stops{};
  for (char c : bytes) stops[static_cast<unsigned char>(c)] = true;
  return stops;
}

// The bytes at which collecting a field stops to look. A device has no
// end-of-file mark.
constexpr std::string_view kPlainText{",\r\n\0\x1a", 5};
constexpr std::string_view kInteger{", \r\n\0\x1a", 6};
constexpr std::string_view kQuoted{"\"\0\x1a", 3};
constexpr Stops kStops[2][3] = {
    {stopsOf(kPlainText), stopsOf(kInteger), stopsOf(kQuoted)},
    {stopsOf(kPlainText.substr(0, 4)), stopsOf(kInteger.substr(0, 5)), stopsOf(kQuoted.substr(0, 2))},
};
enum Kind { kPlainKind = 0, kIntegerKind = 1, kQuotedKind = 2 };

// The value of a text field from its raw bytes.
std::string_view textValue(std::string_view raw) {
  std::size_t i = 0;
  while (i < raw.size() && (raw[i] == ' ' || raw[i] == '\t' || raw[i] == '\n')) ++i;
  raw.remove_prefix(i);
  if (!raw.empty() && raw.front() == '"') {
    raw.remove_prefix(1);
    return raw.substr(0, raw.find('"'));
  }
  while (!raw.empty() && raw.back() == ' ') raw.remove_suffix(1);
  return raw;
}

}  // namespace

FieldReader::FieldReader(OpenFiles& table, FileSystem& files, BreakPoll& breaks)
    : table_(table), files_(files), breaks_(breaks) {
  scratch_.reserve(256);
}

void FieldReader::openInput(std::string_view name, int number) {
  breaks_.poll();
  if (name.empty()) raise(Code::BadFileNameOrNumber);
  DosName dos = makeDosName(name, files_);
  if (!OpenFiles::validNumber(number)) raise(Code::BadFileNameOrNumber);
  if (table_.find(number) != nullptr) raise(Code::FileAlreadyOpen);
  if (dos.device) raise(Code::DeviceUnavailable, std::string(name));

  const std::size_t room = table_.takeRoom(dos.file);
  OpenResult opened;
  while ((opened = files_.open(dos.file, Access::Read)).fault == DosFault::Interrupted) breaks_.poll();
  if (opened.fault != DosFault::None) {
    table_.giveRoom(room);
    raiseFileFault(opened.fault, FileCall::OpenToRead, files_, dos.file);
  }

  auto file = std::make_unique<OpenFile>();
  file->mode = OpenFile::Mode::Input;
  file->handle = opened.handle;
  file->name = std::move(dos.file);
  file->storeBytes = room;
  file->device = files_.isCharacterDevice(opened.handle);
  if (file->device) files_.setRawMode(opened.handle);
  file->input.allocate(file->device);
  table_.enter(number, std::move(file));
}

OpenFile& FieldReader::inputFile(int number) {
  OpenFile* file = table_.find(number);
  if (file == nullptr) raise(Code::BadFileNameOrNumber);
  if (file->mode != OpenFile::Mode::Input) raise(Code::InputPastEndOfFile);
  return *file;
}

std::size_t FieldReader::readMore(OpenFile& file) {
  // A step of its own: a table of nothing but NULs, which the fields drop,
  // still ends at a break.
  breaks_.poll();
  InputState& in = file.input;
  CountResult got;
  while ((got = files_.read(file.handle, in.buffer + in.readAt, in.size)).fault == DosFault::Interrupted) {
    breaks_.poll();
  }
  if (got.fault != DosFault::None) {
    raiseFileFault(got.fault, file.device ? FileCall::DeviceTransfer : FileCall::Transfer, files_, file.name);
  }
  in.count = in.readAt + got.count;
  if (got.count == 0) in.moreData = false;
  return got.count;
}

bool FieldReader::refill(OpenFile& file) {
  InputState& in = file.input;
  if (!in.moreData) return false;
  in.position = in.readAt;
  return readMore(file) != 0;
}

int FieldReader::fetch(OpenFile& file) {
  InputState& in = file.input;
  if (!in.moreData) return kEnd;
  if (in.position == in.count && !refill(file)) return kEnd;
  const auto byte = static_cast<unsigned char>(in.buffer[in.position++]);
  if (byte == kCtrlZ && !file.device) {
    --in.position;  // the mark stays where it is: nothing behind it is read
    in.moreData = false;
    return kEnd;
  }
  return byte;
}

void FieldReader::acceptLineEnd(OpenFile& file) {
  const int next = fetch(file);
  if (next != '\n' && next != kEnd) --file.input.position;
}

void FieldReader::lookBehind(OpenFile& file) {
  for (;;) {
    const int next = fetch(file);
    if (next == ' ') continue;
    if (next == '\r') acceptLineEnd(file);
    else if (next != kEnd && next != ',' && next != '\n') --file.input.position;
    return;
  }
}

int FieldReader::firstByte(OpenFile& file) {
  for (;;) {
    const int byte = fetch(file);
    if (byte == kEnd) raise(Code::InputPastEndOfFile, files_.displayName(file.name));
    if (byte != ' ') return byte;
  }
}

void FieldReader::checkLength(std::size_t length) {
  // The field grows as one text: first the store runs out, or the text limit.
  if (!table_.store().fits(std::min(length, Text::kMaxLength))) raise(Code::OutOfStringSpace);
  if (length > Text::kMaxLength) raise(Code::IllegalFunctionCall);
}

// Collects the raw bytes of a field from the read position and consumes what
// ends it. The field stays a view of the read buffer unless it spans a refill
// or loses a NUL; before anything that may refill, it moves to the scratch.
std::string_view FieldReader::collect(OpenFile& file, const bool* stops, int closing, Ending& ending) {
  InputState& in = file.input;
  scratch_.clear();
  bool scattered = false;
  std::size_t start = in.position;
  auto spill = [&] {
    scratch_.append(in.buffer + start, in.position - start);
    scattered = true;
    start = in.position;
    checkLength(scratch_.size());
  };
  for (;;) {
    if (in.position == in.count) {
      spill();
      if (!refill(file)) {
        ending = Ending::Behind;
        return scratch_;
      }
      start = in.position;
    }
    const char* const buffer = in.buffer;
    std::size_t p = in.position;
    while (p < in.count && !stops[static_cast<unsigned char>(buffer[p])]) ++p;
    in.position = p;
    if (p == in.count) continue;

    const auto byte = static_cast<unsigned char>(buffer[p]);
    if (byte == '\0') {
      spill();
      start = ++in.position;
      continue;
    }
    if (byte == kCtrlZ) {
      in.moreData = false;
      ending = Ending::Behind;
    } else if (byte == closing || byte == ' ') {
      ending = Ending::Behind;
    } else {
      ending = byte == ',' ? Ending::Comma : Ending::LineEnd;
    }
    const bool mayRefill = ending == Ending::Behind || (byte == '\r' && p + 1 == in.count);
    if (scattered || mayRefill) spill();
    std::string_view field = scattered ? std::string_view(scratch_) : std::string_view(buffer + start, p - start);
    checkLength(field.size());
    if (byte != kCtrlZ) ++in.position;
    if (byte == '\r') acceptLineEnd(file);
    return field;
  }
}

std::string_view FieldReader::readField(int number) {
  breaks_.poll();
  OpenFile& file = inputFile(number);
  const int first = firstByte(file);
  Ending ending = Ending::Comma;
  std::string_view raw;
  if (first == '"') {
    raw = collect(file, kStops[file.device][kQuotedKind].data(), '"', ending);
  } else {
    --file.input.position;
    raw = collect(file, kStops[file.device][kPlainKind].data(), -1, ending);
    raw = textValue(raw);
  }
  if (ending == Ending::Behind) lookBehind(file);
  return raw;
}

Text FieldReader::readText(int number) { return Text(table_.store(), readField(number)); }

std::int16_t FieldReader::readInteger(int number) {
  breaks_.poll();
  OpenFile& file = inputFile(number);
  firstByte(file);
  --file.input.position;
  Ending ending = Ending::Comma;
  const std::string_view raw = collect(file, kStops[file.device][kIntegerKind].data(), -1, ending);
  const std::int16_t value = convertInteger(raw);
  if (ending == Ending::Behind) lookBehind(file);
  return value;
}

bool FieldReader::atEnd(int number) {
  breaks_.poll();
  OpenFile* file = table_.find(number);
  if (file == nullptr) raise(Code::BadFileNameOrNumber);
  if (file->mode != OpenFile::Mode::Input) raise(Code::BadFileMode);
  if (fetch(*file) == kEnd) return true;
  --file->input.position;
  return false;
}

void FieldReader::close(int number) {
  breaks_.poll();
  table_.close(number);
}

}  // namespace zarpel
