// Arbitrary bytes as a file that the field reader takes apart. Every call
// returns or raises a code of the table, nothing behind an end mark is ever
// read, and skimming the lines takes the fields that reading them one by one
// takes.
//
// Input: byte 0 flags, byte 1 an offset or a count, byte 2 the number of
// calls to script, then one byte per call, then the file.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "failure/break_poll.h"
#include "failure/run_error.h"
#include "scan/key_search.h"
#include "support/fake_platform.h"
#include "support/host_processor.h"
#include "support/text_file_stack.h"
#include "textfile/field_reader.h"
#include "textfile/line_writer.h"
#include "textfile/open_files.h"
#include "textfile/text_store.h"

namespace zarpel::testing {
namespace {

constexpr const char* kFile = "C:\\IN.TXT";
constexpr int kNumber = 1;
// Stands behind an end mark, where the reader must never get.
constexpr std::string_view kSentinel = "\x7f<behind the end mark>\x7f";

// Route keys as requests name them, and some the scout cannot take.
const std::string_view kKeys[] = {"ARG", "A", "AR",   " A",  "G\t", "RG.", "#",    "V ",
                                  "QQ",  ".", "SOAM", "A,B", "\"A", "E\r", "\x1a", "ARGARGARGARGARG"};

[[noreturn]] void violation(const char* what) {
  std::fprintf(stderr, "field reader fuzz: %s\n", what);
  std::abort();
}

bool inTable(Code code) { return messageOf(code) != messageOf(static_cast<Code>(0)); }

using Layer = TextFileStack;

struct Input {
  std::string file;
  bool device = false;
  bool sentinelCheck = false;
  bool keepTexts = false;
  std::optional<std::pair<int, DosFault>> readFault;  // the nth read fails so
  std::string_view key;
  std::string_view script;
};

Input inputOf(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  auto take = [&bytes]() -> std::uint8_t {
    if (bytes.empty()) return 0;
    const auto b = static_cast<std::uint8_t>(bytes.front());
    bytes.remove_prefix(1);
    return b;
  };
  const std::uint8_t flags = take();
  const std::uint8_t detail = take();
  const std::size_t calls = take() % 32u;
  Input in;
  in.script = bytes.substr(0, calls);
  bytes.remove_prefix(in.script.size());
  in.key = kKeys[flags >> 4];
  in.keepTexts = (flags & 4) != 0;
  if ((flags & 8) != 0) {
    // A read that fails somewhere in the file, as a failing disk would.
    const DosFault faults[] = {DosFault::Refused,       DosFault::SharingViolation, DosFault::GeneralFailure,
                               DosFault::DriveNotReady, DosFault::DeviceNotReady,   DosFault::AccessDenied};
    in.readFault = std::pair(1 + detail % 4, faults[(detail >> 2) % std::size(faults)]);
  }

  const int mode = flags & 3;
  if (mode == 2) {
    in.device = true;  // a device has no end mark: the bytes are read as they are
    in.file = std::string(bytes);
    return in;
  }
  std::string prefix;
  if (mode == 1) {
    // Long lines without a key up to near the end of the first read block,
    // so that the fuzzed bytes straddle a refill; few, to keep runs quick.
    const std::string line = "V " + std::string(4000, 'Q') + "\r\n";
    const std::size_t before = detail % (bytes.size() + 1);
    const std::size_t room = FieldReader::kReadBlock - before;
    while (prefix.size() + line.size() <= room) prefix += line;
    prefix.append(room - prefix.size(), 'Q');
  }
  const std::size_t mark = bytes.find('\x1a');
  // A field loses its NULs, so the bytes before the mark must not make the
  // sentinel's start without them either.
  std::string before(bytes.substr(0, mark));
  std::erase(before, '\0');
  in.sentinelCheck = before.find(kSentinel.substr(0, 4)) == std::string::npos;
  in.file = prefix;
  if (mark == std::string_view::npos) {
    in.file.append(bytes);
    in.file += '\x1a';
    in.file += kSentinel;
  } else {
    in.file.append(bytes.substr(0, mark + 1));
    in.file += kSentinel;
    in.file.append(bytes.substr(mark + 1));
  }
  return in;
}

void install(FakePlatform& fake, const Input& in) {
  if (in.device) fake.memory.addCharacterDevice(kFile, in.file);
  else fake.memory.addFile(kFile, in.file);
  if (in.readFault) fake.files.failCall(FileSystemCall::Read, in.readFault->first, in.readFault->second);
}

void checkValue(const Input& in, std::string_view value) {
  if (in.sentinelCheck && value.find(kSentinel.substr(0, 4)) != std::string_view::npos) {
    violation("a field holds bytes from behind the end mark");
  }
}

// The calls by the codes they raise of their own.
enum class Call { Text, Integer, Quiet, Number };

bool raisesOfItsOwn(Call call, Code code) {
  switch (call) {
    case Call::Text:
      return code == Code::InputPastEndOfFile || code == Code::IllegalFunctionCall || code == Code::OutOfStringSpace;
    case Call::Integer: return raisesOfItsOwn(Call::Text, code) || code == Code::Overflow || code == Code::TypeMismatch;
    case Call::Quiet: return false;
    case Call::Number: return code == Code::BadFileNameOrNumber;
  }
  return false;
}

// What a failure of a call may be: the call's own codes, or with a fault on
// the way any code of the table.
void checkCode(const Input& in, Code code, Call call) {
  if (!inTable(code)) violation("a code outside the table");
  if (in.readFault || raisesOfItsOwn(call, code)) return;
  std::fprintf(stderr, "field reader fuzz: code %d\n", numberOf(code));
  violation("a code the call does not raise");
}

// The scripted calls in any mix, then field after field to the end. The
// first failure ends the reading, as it ends a run.
void readScripted(const Input& in) {
  FakePlatform fake;
  install(fake, in);
  Layer layer(fake);
  FieldReader& reader = layer.reader;
  std::vector<Text> kept;
  const KeyScout scout(in.key);
  auto onMatch = [&](std::string_view value, int occurrences) {
    checkValue(in, value);
    if (occurrences < 1 || countOccurrences(value, in.key) != occurrences)
      violation("a skimmed field's count is wrong");
  };
  Call own = Call::Text;
  try {
    reader.openInput(kFile, kNumber);
    for (char step : in.script) {
      const auto op = static_cast<std::uint8_t>(step);
      switch (op % 8) {
        case 0:
          own = Call::Text;
          checkValue(in, reader.readText(kNumber).view());
          break;
        case 1:
          own = Call::Text;
          checkValue(in, reader.readField(kNumber));
          break;
        case 2:
          own = Call::Integer;
          reader.readInteger(kNumber);
          break;
        case 3:
          own = Call::Quiet;
          reader.atEnd(kNumber);
          break;
        case 4:
          own = Call::Quiet;
          reader.skimLines(kNumber, scout, onMatch);
          break;
        case 5:
          own = Call::Text;
          if (in.keepTexts) kept.push_back(reader.readText(kNumber));
          else checkValue(in, reader.readText(kNumber).view());
          break;
        case 6: {
          // A number that is not open, or out of range.
          own = Call::Number;
          const int number = (op >> 3) % 2 == 0 ? 2 : 256;
          if (op & 0x40) reader.atEnd(number);
          else reader.readField(number);
          violation("a number not open was read");
        }
        default:
          own = Call::Integer;
          if (op & 0x80) reader.readInteger(kNumber);
          else checkValue(in, reader.readField(kNumber));
          break;
      }
    }
    own = Call::Text;
    // Every field that returns takes at least its separator or the end.
    const std::size_t limit = in.file.size() + 2;
    std::size_t fields = 0;
    while (!reader.atEnd(kNumber)) {
      checkValue(in, reader.readField(kNumber));
      if (++fields > limit) violation("the reader stands still");
    }
    own = Call::Quiet;
    reader.close(kNumber);
  } catch (const RunError& error) {
    checkCode(in, error.code(), own);
    try {
      layer.table.closeAll();
    } catch (const RunError&) {
      violation("closing a file read from raised a code");
    }
  } catch (...) {
    violation("something other than a RunError escaped");
  }
  if (fake.memory.openHandles() != 0) violation("a handle is left open");
}

struct Taken {
  std::vector<std::pair<std::string, int>> fields;  // fields holding the key
  std::optional<Code> failure;
  bool operator==(const Taken&) const = default;
};

// Reads the file as the route scan does, one field at a time or skimming
// where it can, and lists the fields that hold the key.
Taken take(const Input& in, bool skim, ScoutPath path) {
  FakePlatform fake;
  install(fake, in);
  Layer layer(fake);
  FieldReader& reader = layer.reader;
  const KeyScout scout(in.key, path);
  Taken taken;
  // As the scan holds its matches until a part is written.
  std::vector<Text> held;
  auto onMatch = [&](std::string_view value, int occurrences) {
    checkValue(in, value);
    taken.fields.emplace_back(value, occurrences);
    if (in.keepTexts) {
      if (held.size() >= 20) held.clear();
      held.emplace_back(layer.store, value);
    }
  };
  try {
    reader.openInput(kFile, kNumber);
    const std::size_t limit = in.file.size() + 2;
    for (std::size_t rounds = 0;; ++rounds) {
      if (rounds > limit) violation("the scan stands still");
      if (skim && reader.skimLines(kNumber, scout, onMatch)) {
        if (reader.atEnd(kNumber)) break;
        continue;
      }
      const std::string_view field = reader.readField(kNumber);
      if (const int n = countOccurrences(field, in.key); n > 0) onMatch(field, n);
      if (reader.atEnd(kNumber)) break;
    }
  } catch (const RunError& error) {
    if (!inTable(error.code())) violation("a code outside the table");
    taken.failure = error.code();
  } catch (...) {
    violation("something other than a RunError escaped");
  }
  try {
    layer.table.closeAll();
  } catch (const RunError&) {
    violation("closing a file read from raised a code");
  }
  if (fake.memory.openHandles() != 0) violation("a handle is left open");
  return taken;
}

void show(const char* way, const Taken& taken) {
  std::fprintf(stderr, "%s: %zu fields, failure %d\n", way, taken.fields.size(),
               taken.failure ? numberOf(*taken.failure) : 0);
  for (const auto& [value, occurrences] : taken.fields) {
    std::fprintf(stderr, "  %d [%.*s]\n", occurrences, static_cast<int>(std::min<std::size_t>(value.size(), 200)),
                 value.data());
  }
}

void compareSkim(const Input& in) {
  // A failing read cuts the lines where the skim and the slow way look at
  // different bytes; only the whole file must agree.
  if (in.readFault) return;
  const Taken slow = take(in, false, ScoutPath::Baseline);
  for (const ScoutPath path : {ScoutPath::Bytes, ScoutPath::Baseline, ScoutPath::Avx2, ScoutPath::Neon}) {
    if (!KeyScout::runs(path, hostProcessorFeatures())) continue;
    const Taken quick = take(in, true, path);
    if (quick == slow) continue;
    show("one by one", slow);
    std::fprintf(stderr, "skimmed by scout path %d:\n", static_cast<int>(path));
    show("skimmed", quick);
    violation("the skim took other fields than reading them one by one");
  }
}

}  // namespace
}  // namespace zarpel::testing

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zarpel::testing;
  const Input in = inputOf(data, size);
  readScripted(in);
  compareSkim(in);
  return 0;
}
