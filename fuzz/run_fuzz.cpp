// Whole runs of the server on the test double, from arbitrary configuration,
// request, route table and former "mail.in", with a failing call and a break
// where the input puts them. After each run: "mail.in" holds its former bytes
// followed only by whole messages of this run, every line written ends in
// CR LF and holds no other CR or LF, the exit status tells whether the run
// answered, one line on standard error says why a run failed, no file is
// left open and nothing but "mail.in" was changed.
//
// Input: an 8-byte header, then the configuration, request, route table,
// former "mail.in" and command text, separated by "|~|".
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "failure/run_error.h"
#include "request/invocation.h"
#include "support/bbs_run.h"

namespace zarpel::testing {
namespace {

constexpr std::string_view kSeparator = "|~|";
constexpr const char* kConfigPath = "C:\\BBS\\ZARPEL.CFG";
constexpr const char* kTablePath = "C:\\BBS\\SYSTEM\\HROUTE.SYS";

[[noreturn]] void violation(const char* what, const std::string& detail = "") {
  std::fprintf(stderr, "run fuzz: %s\n%s\n", what, detail.c_str());
  std::abort();
}

// Header, byte by byte.
enum Flag : std::uint8_t {
  kNoConfig = 1,
  kNoRequest = 2,
  kNoTable = 4,
  kMailInGiven = 8,    // "mail.in" exists before the run, with the fourth part
  kMailInLocked = 16,  // ... and may not be written; or, without kMailInGiven, is a directory
  kCommandGiven = 32,  // the command text is the fifth part, not the request's path
  kOnTerminal = 64,    // standard input and output are the console
  kDiskFills = 128,    // the disk has room for only a few more bytes
};

struct Scenario {
  std::uint8_t flags = 0;
  int faultAt = 0;  // the nth call fails, or falls short when a write
  std::uint8_t faultKind = 0;
  int breakAt = 0;  // the break is pressed before the nth call
  std::size_t room = 0;
  ClockReading clock;
  std::vector<std::string> parts;  // config, request, table, mail.in, command text
};

Scenario scenarioOf(const std::uint8_t* data, std::size_t size) {
  Scenario s;
  std::uint8_t header[8] = {};
  for (std::size_t i = 0; i < 8 && i < size; ++i) header[i] = data[i];
  s.flags = header[0];
  s.faultAt = header[1];
  s.faultKind = header[2];
  s.breakAt = header[3];
  s.room = std::size_t{header[4]} * 8;
  // Near the end of a month, so that rounding the seconds may carry far.
  s.clock.year = 1980 + header[5] % 120;
  s.clock.month = 1 + (header[6] >> 4) % 12;
  s.clock.day = 28 + header[6] % 4;
  if (s.clock.month == 2 && s.clock.day > 28) s.clock.day = s.clock.year % 4 == 0 ? 29 : 28;
  if (s.clock.day == 31 && (s.clock.month == 4 || s.clock.month == 6 || s.clock.month == 9 || s.clock.month == 11)) {
    s.clock.day = 30;
  }
  s.clock.hour = header[7] & 0x80 ? 23 : 12;
  s.clock.minute = 59;
  s.clock.second = 59;
  s.clock.hundredths = header[7] % 100;

  std::string_view rest;
  if (size > 8) rest = std::string_view(reinterpret_cast<const char*>(data) + 8, size - 8);
  for (;;) {
    const std::size_t cut = rest.find(kSeparator);
    s.parts.emplace_back(rest.substr(0, cut));
    if (cut == std::string_view::npos) break;
    rest.remove_prefix(cut + kSeparator.size());
  }
  s.parts.resize(5);
  return s;
}

// Byte 2 of the header: kinds 0 to 31 fail the call with the fault at that
// place of ZARPEL_DOS_FAULTS (a kind past its end fails nothing), 32 to 63
// make a write fall short, taking 0, 5, 10 ... bytes. New faults go at the
// end of the list, so a kept input keeps its meaning.
constexpr std::size_t kShortWrites = 32;
static_assert(kAllFaults.size() <= kShortWrites);
// regressions/run/notice_cut_takeout_refused fails its call with kind 14.
static_assert(kAllFaults[14] == DosFault::WriteFault);

void setUp(FakePlatform& fake, const Scenario& s) {
  BbsSetup setup;
  setup.config = s.parts[0];
  setup.request = s.parts[1];
  setup.table = s.parts[2];
  if (s.flags & kNoConfig) setup.config.reset();
  if (s.flags & kNoRequest) setup.request.reset();
  if (s.flags & kNoTable) setup.table.reset();
  if (s.flags & kMailInGiven) setup.mailIn = s.parts[3];
  install(fake, setup);
  fake.clock.set(s.clock);
  if ((s.flags & kMailInLocked) && (s.flags & kMailInGiven)) fake.memory.setReadOnly(kMailIn);
  if ((s.flags & kMailInLocked) && !(s.flags & kMailInGiven)) fake.memory.addDirectory(kMailIn);
  if (s.flags & kOnTerminal) {
    fake.console.inputConsole = true;
    fake.console.outputConsole = true;
  }
  if (s.flags & kDiskFills) fake.memory.setCapacity(fake.memory.bytesUsed() + s.room);
  if (s.faultAt > 0) {
    const std::size_t kind = s.faultKind % (2 * kShortWrites);
    if (kind >= kShortWrites) fake.files.shortWriteAt(s.faultAt, (kind - kShortWrites) * 5);
    else if (kind < kAllFaults.size()) fake.files.failAt(s.faultAt, kAllFaults[kind]);
  }
  if (s.breakAt > 0) {
    fake.files.beforeCall = [&fake, at = s.breakAt](const CallRecord&) {
      if (fake.files.calls() == at) fake.breaks.press();
    };
  }
}

// The lines of bytes written by the run; each must end in CR LF and hold no
// other CR or LF.
std::vector<std::string_view> linesOf(std::string_view written) {
  std::vector<std::string_view> lines;
  while (!written.empty()) {
    const std::size_t end = written.find_first_of("\r\n");
    if (end == std::string_view::npos || written.substr(end, 2) != "\r\n") {
      violation("a line written holds a lone CR or LF, or lacks its CR LF", std::string(written));
    }
    lines.push_back(written.substr(0, end));
    written.remove_prefix(end + 2);
  }
  return lines;
}

bool startsWith(std::string_view text, std::string_view start) { return text.substr(0, start.size()) == start; }

constexpr std::string_view kThanks = "Gracias por usar el servidor ZarPel 1.0     73s Xandevo, qq9zzz";

enum class Message { Part, FinalPart, Notice };

struct Parsed {
  std::vector<Message> messages;
};

using Lines = std::vector<std::string_view>;

bool parseFrom(const Lines& lines, std::size_t at, Parsed& parsed);

// What the BBS takes after '@': parts of 1 to 6 letters, digits, '#', '-'
// or '_' between points, 31 bytes at most.
bool isAddress(std::string_view text) {
  if (text.empty() || text.size() > 31) return false;
  std::size_t part = 0;
  for (const char c : text) {
    if (c == '.') {
      if (part == 0) return false;
      part = 0;
    } else if (std::isalnum(static_cast<unsigned char>(c)) == 0 && c != '#' && c != '-' && c != '_') {
      return false;
    } else if (++part > 6) {
      return false;
    }
  }
  return part > 0;
}

// A reply part from `at`: its heading, k routes, their count, and "/EX" or
// the trailer. A route may look like any line, so each k that fits is tried.
bool parsePart(const Lines& lines, std::size_t at, Parsed& parsed) {
  const std::size_t n = lines.size();
  if (at + 8 > n) return false;
  if (!startsWith(lines[at], "SP ") || !startsWith(lines[at + 1], kReplyTitleStart) || !lines[at + 2].empty() ||
      lines[at + 3] != "ZARPEL, Servidor de ruteos." || !lines[at + 4].empty() ||
      !startsWith(lines[at + 5], "Fecha:") || !startsWith(lines[at + 6], "BBS's con ruteo '") || lines[at + 7] != " ") {
    return false;
  }
  // Nothing of the subject but an address goes to the address line, and the
  // title is one piece of the BBS's reads.
  // (A sender of '@ ' and no address end the line in " @ ": nothing to look at.)
  const std::size_t mark = lines[at].rfind(" @ ");
  if (mark != std::string_view::npos && mark + 3 < lines[at].size() && !isAddress(lines[at].substr(mark + 3))) {
    violation("a reply to no address", std::string(lines[at]));
  }
  if (lines[at + 1].size() > 77) violation("a title line the BBS reads in two pieces");
  const std::size_t routes = at + 8;
  for (std::size_t k = 0; routes + k < n; ++k) {
    const std::size_t count = routes + k;
    const bool counted = k == 0 ? lines[count] == "Lo siento, no conozco esa ruta."
                                : lines[count] == " " + std::to_string(k) + "  Ruta(s)";
    if (!counted || count + 2 >= n || !lines[count + 1].empty()) continue;
    if (lines[count + 2] == "/EX") {
      parsed.messages.push_back(Message::Part);
      if (parseFrom(lines, count + 3, parsed)) return true;
      parsed.messages.pop_back();
    }
    const std::size_t t = count + 2;
    if (t + 5 <= n && lines[t].empty() && startsWith(lines[t + 1], " Fin! (") &&
        lines[t + 1].ends_with(") rutas encontradas en total") && lines[t + 2].empty() && lines[t + 3] == kThanks &&
        lines[t + 4] == "/EX") {
      parsed.messages.push_back(Message::FinalPart);
      if (parseFrom(lines, t + 5, parsed)) return true;
      parsed.messages.pop_back();
    }
  }
  return false;
}

bool parseNotice(const Lines& lines, std::size_t at, Parsed& parsed) {
  if (at + 8 > lines.size() || !startsWith(lines[at], "sp ")) return false;
  const std::string_view to = lines[at].substr(3);
  if (to != "SYSOP" && (to.size() > 6 || !isAddress(to) || to.find('.') != std::string_view::npos)) {
    violation("a notice to no callsign");
  }
  for (std::size_t i = 0; i < std::size(kNoticeBody); ++i) {
    if (lines[at + 1 + i] != kNoticeBody[i]) return false;
  }
  parsed.messages.push_back(Message::Notice);
  if (parseFrom(lines, at + 8, parsed)) return true;
  parsed.messages.pop_back();
  return false;
}

bool parseFrom(const Lines& lines, std::size_t at, Parsed& parsed) {
  if (at == lines.size()) return true;
  return parsePart(lines, at, parsed) || parseNotice(lines, at, parsed);
}

// What the run's first message writes before its own bytes: a line end
// when the former file ends without one (the double serves the Linux BBS,
// which leaves an end-of-file mark where it is).
std::string_view lineEndBefore(const std::string& former) {
  return !former.empty() && former.back() != '\n' ? "\r\n" : "";
}

bool isCodeLine(std::string_view line) {
  if (line == "zarpel: break") return true;
  if (!startsWith(line, "zarpel: error ")) return false;
  line.remove_prefix(14);
  const std::size_t colon = line.find(": ");
  if (colon == std::string_view::npos || colon == 0 || colon > 2) return false;
  int number = 0;
  for (char c : line.substr(0, colon)) {
    if (c < '0' || c > '9') return false;
    number = number * 10 + (c - '0');
  }
  const auto code = static_cast<Code>(number);
  const std::string_view message = messageOf(code);
  if (message == messageOf(static_cast<Code>(0))) return false;
  // The message, and the file's name where the failure was one file's.
  line.remove_prefix(colon + 2);
  return line == message ||
         (startsWith(line, message) && line.size() > message.size() + 2 && line.substr(message.size(), 2) == ": ");
}

// Whether the failing call is the close of "mail.in" after its last message
// went in whole: the reply then stays, and the run reports the failure.
bool failedTheLastClose(FakePlatform& fake, const Scenario& s) {
  const std::vector<CallRecord>& log = fake.files.log();
  if (s.faultAt < 1 || static_cast<std::size_t>(s.faultAt) != log.size()) return false;
  const CallRecord& failed = log.back();
  return failed.op == FileSystemCall::Close && failed.path == kMailIn && failed.fault != DosFault::None;
}

void check(FakePlatform& fake, const Scenario& s, int status) {
  if (status != 0 && status != 1 && status != 2) violation("an exit status other than 0, 1 and 2");
  if (fake.memory.openHandles() != 0) violation("a file is left open");

  // One line on standard error for a failed run, naming its code.
  const std::string& err = fake.console.err;
  if (status == 0 && !err.empty()) violation("a run that answered wrote on standard error", err);
  if (status == 2 &&
      (!err.starts_with("zarpel: unknown option: -") || !err.ends_with("\nTry 'zarpel --help'.\n") ||
       std::count(err.begin(), err.end(), '\n') != 2 || !fake.console.out.empty() || fake.files.calls() != 0)) {
    violation("an unknown option did not say so in two lines, or touched a file", err);
  }
  if (status == 1 && (err.empty() || err.find('\n') != err.size() - 1 || !isCodeLine(err.substr(0, err.size() - 1)))) {
    violation("a failed run does not say why in one line", err);
  }

  // Only "mail.in" may change.
  const std::optional<std::string> config = fake.memory.contents(kConfigPath);
  if (!(s.flags & kNoConfig) && config != s.parts[0]) violation("the configuration was changed");
  if (!(s.flags & kNoRequest) && fake.memory.contents(kRequestPath) != s.parts[1]) violation("the request was changed");
  if (!(s.flags & kNoTable) && fake.memory.contents(kTablePath) != s.parts[2]) violation("the route table was changed");

  const bool formerExists = (s.flags & kMailInGiven) != 0;
  const std::string former = formerExists ? s.parts[3] : std::string();
  const std::optional<std::string> after = fake.memory.contents(kMailIn);
  std::string_view written;
  if (!after) {
    if (formerExists) violation("mail.in is gone");
  } else if (*after != former) {
    const std::string_view lineEnd = lineEndBefore(former);
    if (after->size() <= former.size() + lineEnd.size() || after->compare(0, former.size(), former) != 0 ||
        after->compare(former.size(), lineEnd.size(), lineEnd) != 0) {
      violation("mail.in lost bytes it held before the run, or gained some not its own", *after);
    }
    written = std::string_view(*after).substr(former.size() + lineEnd.size());
  }

  Parsed parsed;
  if (!parseFrom(linesOf(written), 0, parsed)) violation("mail.in holds a message that is not whole", *after);
  int finals = 0;
  int notices = 0;
  for (Message m : parsed.messages) {
    finals += m == Message::FinalPart;
    notices += m == Message::Notice;
  }
  const bool answered = finals == 1 && parsed.messages.back() == Message::FinalPart;
  if (finals > 1 || (finals == 1 && !answered)) violation("a reply goes on after its last part");
  if (notices > 1 || (notices == 1 && parsed.messages.size() != 1)) violation("a notice beside other messages");

  const std::string& out = fake.console.out;
  const bool banner = out == kBanner || out == kFakeTexts.usage || out == zarpel::versionLine(kFakeTexts.lineEnd);
  if (banner && (!written.empty() || fake.files.calls() != 0)) violation("the banner run touched a file");
  if ((status == 0) != (answered || banner) && !(status == 1 && answered && failedTheLastClose(fake, s))) {
    violation("the exit status does not tell whether the run answered");
  }
}

}  // namespace
}  // namespace zarpel::testing

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zarpel::testing;
  const Scenario s = scenarioOf(data, size);
  FakePlatform fake;
  setUp(fake, s);
  const int status = runOnFake(fake, (s.flags & kCommandGiven) ? s.parts[4] : std::string(kRequestPath));
  if (std::getenv("RUN_FUZZ_SHOW") != nullptr) {
    // To look at what an input does: the status, standard error, "mail.in".
    std::ostringstream calls;
    for (const CallRecord& call : fake.files.log()) calls << "  " << call << "\n";
    std::fprintf(stderr, "status %d\n%s%s%s\n", status, calls.str().c_str(), fake.console.err.c_str(),
                 fake.memory.contents(kMailIn).value_or("<no mail.in>").c_str());
  }
  check(fake, s, status);
  return 0;
}
