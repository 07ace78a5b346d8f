#include "textfile/field_reader.h"

#include <array>
#include <memory>

#include "failure/file_fault.h"
#include "failure/run_error.h"
#include "scan/end_mark.h"
#include "scan/line_skim.h"
#include "textfile/integer_field.h"

namespace zarpel {

namespace {

// Negative, so it differs from every byte fetch can return, 0 to 255.
constexpr int kEnd = -1;
constexpr auto kCtrlZ = static_cast<unsigned char>(kEndMark);

using Stops = std::array<bool, 256>;

constexpr Stops stopsOf(std::string_view bytes) {
  Stops stops{};
  for (char c : bytes) stops[static_cast<unsigned char>(c)] = true;
  return stops;
}

// The bytes at which collecting a field stops to look. The end-of-file mark
// comes last, for a device has none.
constexpr char kPlainBytes[] = {',', '\r', '\n', '\0', kEndMark};
// A blank ends an integer but not a plain text: '12 34' is two integers, 'AB CD' one text.
constexpr char kIntegerBytes[] = {',', ' ', '\r', '\n', '\0', kEndMark};
constexpr char kQuotedBytes[] = {'"', '\0', kEndMark};
// The size is given because a view made from the bare array would end at its NUL.
constexpr std::string_view kPlainText{kPlainBytes, sizeof kPlainBytes};
constexpr std::string_view kInteger{kIntegerBytes, sizeof kIntegerBytes};
constexpr std::string_view kQuoted{kQuotedBytes, sizeof kQuotedBytes};
// The first index is the file's device flag, the second a Kind. The device row leaves out the last
// byte of each set, so a Ctrl-Z from a device is collected as data.
constexpr Stops kStops[2][3] = {
    {stopsOf(kPlainText), stopsOf(kInteger), stopsOf(kQuoted)},
    {stopsOf(kPlainText.substr(0, kPlainText.size() - 1)), stopsOf(kInteger.substr(0, kInteger.size() - 1)),
     stopsOf(kQuoted.substr(0, kQuoted.size() - 1))},
};
enum Kind { kPlainKind = 0, kIntegerKind = 1, kQuotedKind = 2 };

// The value of a text field from its raw bytes.
std::string_view textValue(std::string_view raw) {
  std::size_t i = 0;
  while (i < raw.size() && (raw[i] == ' ' || raw[i] == '\t' || raw[i] == '\n')) ++i;
  raw.remove_prefix(i);
  // firstByte skips blanks only, so a quote behind a tab arrives here in a field collected as
  // plain text. A comma inside such quotes has already ended it: a tab and then "A,B" gives A.
  if (!raw.empty() && raw.front() == '"') {
    raw.remove_prefix(1);
    return raw.substr(0, raw.find('"'));
  }
  while (!raw.empty() && raw.back() == ' ') raw.remove_suffix(1);
  return raw;
}

}  // namespace

FieldReader::FieldReader(OpenFiles& table, FileSystem& files, BreakPoll& breaks, StartWorker startWorker,
                         std::int64_t readAheadFrom)
    : table_(table), files_(files), breaks_(breaks), startWorker_(startWorker), readAheadFrom_(readAheadFrom) {
  scratch_.reserve(256);
}

void FieldReader::openInput(std::string_view name, int number, IfMissing ifMissing) {
  breaks_.poll();
  DosName dos = table_.checkOpen(name, number);

  const std::size_t room = table_.takeRoom(dos.file);
  const OpenResult opened = breaks_.waiting([&] { return files_.open(dos.file, Access::Read); });
  if (opened.fault != DosFault::None) {
    table_.giveRoom(room);
    raiseFileFault(opened.fault, FileStep::OpenToRead, files_, dos.file, ifMissing);
  }

  auto file = std::make_unique<OpenFile>();
  file->mode = OpenFile::Mode::Input;
  file->handle = opened.handle;
  file->name = std::move(dos.file);
  file->storeBytes = room;
  file->device = files_.isCharacterDevice(opened.handle);
  if (file->device) files_.setRawMode(opened.handle);
  file->input.emplace(file->device);
  table_.enter(number, std::move(file));
}

// A file open in another mode raises 62 here, whereas atEnd raises BadFileMode for it.
OpenFile& FieldReader::inputFile(int number) {
  OpenFile* file = table_.find(number);
  if (file == nullptr) raise(Code::BadFileNameOrNumber);
  if (file->mode != OpenFile::Mode::Input) raise(Code::InputPastEndOfFile);
  return *file;
}

std::size_t FieldReader::readMore(OpenFile& file, bool atField) {
  // A step of its own: a table of nothing but NULs, which the fields drop,
  // still ends at a break.
  breaks_.poll();
  InputBuffer& in = *file.input;
  CountResult got;
  if (file.readAhead) {
    // A stretch holds only fields without the key, each of which reading
    // would take into the store and drop: passing over it changes nothing
    // while the longest of them fits.
    const bool pass = atField && table_.store().fits(ReadAhead::kLongestField);
    got = file.readAhead->read(in.readTarget(), in.readSize(), pass);
  } else {
    got = breaks_.waiting([&] { return files_.read(file.handle, in.readTarget(), in.readSize()); });
  }
  if (got.fault != DosFault::None) raiseFileFault(got.fault, transferOf(file.device), files_, file.name);
  in.arrived(got.count);
  if (file.readAheadKey) startReadAhead(file, got.count);
  return got.count;
}

void FieldReader::readAhead(int number, const KeyScout& scout) {
  OpenFile& file = inputFile(number);
  if (file.device || !scout.usable()) return;
  file.readAheadKey = std::string(scout.key());
  file.readAheadPath = scout.path();
}

void FieldReader::startReadAhead(OpenFile& file, std::size_t firstCount) {
  const std::string key = std::move(*file.readAheadKey);
  file.readAheadKey.reset();
  // Only a table that filled its first block is asked its length: a small
  // one costs nothing more.
  if (firstCount != kReadBlock) return;
  const LengthResult length = files_.length(file.handle);
  if (length.fault != DosFault::None || length.length < readAheadFrom_) return;
  file.readAhead = std::make_unique<ReadAhead>(files_, file.handle, static_cast<std::int64_t>(kReadBlock),
                                               KeyScout(key, file.readAheadPath), startWorker_);
}

bool FieldReader::refill(OpenFile& file, bool atField) {
  InputBuffer& in = *file.input;
  if (!in.moreData()) return false;
  in.restart();
  return readMore(file, atField) != 0;
}

int FieldReader::fetch(OpenFile& file, bool atField) {
  InputBuffer& in = *file.input;
  if (!in.moreData()) return kEnd;
  if (in.drained() && !refill(file, atField)) return kEnd;
  const unsigned char byte = in.take();
  if (byte == kCtrlZ && !file.device) {
    in.stepBack();  // the mark stays where it is: nothing behind it is read
    in.endData();
    return kEnd;
  }
  return byte;
}

// Called after a CR: an LF behind it belongs to the same line end, any other byte is put back for
// the next field.
void FieldReader::acceptLineEnd(OpenFile& file) {
  const int next = fetch(file);
  if (next != '\n' && next != kEnd) file.input->stepBack();
}

// Runs after a field that a quote, a blank or the end of data closed. It skips blanks and takes at
// most one comma or line end, so '12 ,34' gives no empty field between the numbers; in '12 34' the
// 3 is put back.
void FieldReader::lookBehind(OpenFile& file) {
  for (;;) {
    const int next = fetch(file);
    if (next == ' ') continue;
    if (next == '\r') acceptLineEnd(file);
    else if (next != kEnd && next != ',' && next != '\n') file.input->stepBack();
    return;
  }
}

int FieldReader::firstByte(OpenFile& file) {
  for (bool atField = true;; atField = false) {
    const int byte = fetch(file, atField);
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
  InputBuffer& in = *file.input;
  scratch_.clear();
  bool scattered = false;
  std::size_t start = in.position();
  auto spill = [&] {
    scratch_.append(in.data() + start, in.position() - start);
    scattered = true;
    start = in.position();
    checkLength(scratch_.size());
  };
  for (;;) {
    if (in.drained()) {
      spill();
      if (!refill(file, false)) {
        ending = Ending::Behind;
        return scratch_;
      }
      start = in.position();
    }
    const char* const data = in.data();
    const std::size_t end = in.end();
    std::size_t p = in.position();
    while (p < end && !stops[static_cast<unsigned char>(data[p])]) ++p;
    in.moveTo(p);
    if (p == end) continue;

    const auto byte = static_cast<unsigned char>(data[p]);
    if (byte == '\0') {
      spill();
      in.moveTo(p + 1);
      start = p + 1;
      continue;
    }
    if (byte == kCtrlZ) {
      in.endData();
      ending = Ending::Behind;
    } else if (byte == closing || byte == ' ') {
      ending = Ending::Behind;
    } else {
      ending = byte == ',' ? Ending::Comma : Ending::LineEnd;
    }
    const bool mayRefill = ending == Ending::Behind || (byte == '\r' && p + 1 == end);
    if (scattered || mayRefill) spill();
    std::string_view field = scattered ? std::string_view(scratch_) : std::string_view(data + start, p - start);
    checkLength(field.size());
    if (byte != kCtrlZ) in.moveTo(p + 1);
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
    // The opening quote is already consumed, so collecting starts behind it; commas and line ends
    // up to the closing quote belong to the value.
    raw = collect(file, kStops[file.device][kQuotedKind].data(), '"', ending);
  } else {
    file.input->stepBack();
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
  file.input->stepBack();
  Ending ending = Ending::Comma;
  const std::string_view raw = collect(file, kStops[file.device][kIntegerKind].data(), -1, ending);
  // Converted before lookBehind, so a value that raises leaves the separator behind it unread.
  const std::int16_t value = convertInteger(raw);
  if (ending == Ending::Behind) lookBehind(file);
  return value;
}

bool FieldReader::atEnd(int number) {
  breaks_.poll();
  OpenFile* file = table_.find(number);
  if (file == nullptr) raise(Code::BadFileNameOrNumber);
  if (file->mode != OpenFile::Mode::Input) raise(Code::BadFileMode);
  if (fetch(*file, true) == kEnd) return true;
  file->input->stepBack();
  return false;
}

void FieldReader::close(int number) {
  breaks_.poll();
  table_.close(number);
}

bool FieldReader::skimLines(int number, const KeyScout& scout,
                            const std::function<void(std::string_view, int)>& onMatch) {
  breaks_.poll();
  OpenFile& file = inputFile(number);
  InputBuffer& in = *file.input;
  if (file.device || !scout.usable()) return false;
  if (in.drained() && !refill(file, true)) return false;
  std::size_t end = lastLineEnd(in);
  if (end == in.position()) {
    // A line not yet ended goes in front of the next read, when it fits.
    if (!in.carryRest()) return false;
    if (readMore(file, false) == 0) {
      // The carried line is the last, unended: it is still to be read field
      // by field.
      in.carriedAreLast();
      return false;
    }
    end = lastLineEnd(in);
    if (end == in.position()) return false;
  }
  const TextStore& store = table_.store();
  return skimWholeLines(
      in, end, scout, [&store] { return store.longestFitting(Text::kMaxLength); }, onMatch);
}

}  // namespace zarpel
