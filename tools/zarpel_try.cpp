// zarpel-try: has the server answer one request the way the BBS has it answer
// one, in a scratch copy of a BBS server directory, and tells what the BBS
// would make of the messages it appended to "mail.in"; or, with --check,
// whether a server's setup lines up with the BBS's own configuration (fbb.conf
// on Linux, INIT.SRV on Windows).

#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tools/import_check.h"
#include "tools/init_srv_check.h"
#include "tools/setup_check.h"
#include "tools/setup_common.h"
#include "tools/try_run.h"

namespace fs = std::filesystem;
using namespace zarpel::tool;

namespace {

struct Options {
  fs::path dir;
  std::string call = "QQ4ABC";
  std::string subject = "ARG @ QQ1BBS";
  fs::path server;
  bool keep = false;
  // --check: the BBS's configuration file to check the setup against.
  std::optional<fs::path> check;
};

#ifdef _WIN32
constexpr const char* kProgram = "zarpel-try.exe";
constexpr const char* kServerName = "zarpel.exe";
constexpr const char* kCheckUsage =
    "       zarpel-try.exe --check [INIT.SRV] [--call CALL] [--subject TEXT] [--keep]\n";
constexpr const char* kCheckText =
    "With --check it reads the Windows BBS's INIT.SRV (by default\n"
    "C:\\FBB\\SYSTEM\\INIT.SRV, else C:\\FBB\\INIT.SRV) and says, point by point,\n"
    "whether the server's setup lines up with it: the import file, the MAIL.IN of\n"
    "the BBS's working folder; the ZARPEL line of its list of servers and the\n"
    "program the BBS would start; ZARPel.cfg there and HROUTE.SYS; then it has the\n"
    "server answer a request in a scratch folder, as the BBS would run it, and\n"
    "reads the answer as the BBS would, writing nothing in the BBS's folders.\n";
#else
constexpr const char* kProgram = "zarpel-try";
constexpr const char* kServerName = "zarpel";
constexpr const char* kCheckUsage = "       zarpel-try --check [FBB.CONF] [--call CALL] [--subject TEXT] [--keep]\n";
constexpr const char* kCheckText =
    "With --check it asks the BBS's fbbgetconf for its settings, or reads the BBS's\n"
    "configuration file FBB.CONF (by default the first of /etc/ax25/fbb.conf,\n"
    "/etc/ax25/fbb/fbb.conf, /usr/local/etc/ax25/fbb.conf and\n"
    "/usr/local/etc/ax25/fbb/fbb.conf) as the BBS reads it, with the BBS's built-in\n"
    "defaults for what it lacks, and says, point by point, whether the server's\n"
    "setup lines up with it: the server line and its program in the server\n"
    "directory, ZARPel.cfg with the BBS's call and data directory, hroute.sys, the\n"
    "import file and the server directory's mail.in, the rights; then it has the\n"
    "server answer a request as the BBS would run it, in a scratch directory, and\n"
    "reads the answer as the BBS would, writing nothing in the BBS's directories.\n";
#endif

void usage(std::ostream& out) {
  out << "usage: " << kProgram << " [--dir DIR] [--call CALL] [--subject TEXT] [--server PATH] [--keep]\n"
      << kCheckUsage << "       " << kProgram << " -h | --help\n"
      << "\n"
         "Has the server answer a request from CALL with the subject TEXT the way the\n"
         "BBS has it answer one in the BBS server directory DIR, but in a scratch\n"
         "directory: ZARPel.cfg (its route table's directory taken from DIR, as the\n"
         "server takes it there) and DIR's mail.in are copied there, the request is\n"
         "written there as the BBS writes one, and the server runs on it as the BBS\n"
         "runs it. Then it shows each message the run added to mail.in with what the\n"
         "BBS would do with it: store it whole; store it otherwise than written (a\n"
         "sender or bulletin id taken from its address line, a title that runs into\n"
         "the text); cut it short; or discard it (a word, a callsign or an address its\n"
         "address line may not hold, no /EX). DIR itself is only read.\n"
         "\n"
         "  --dir DIR       the server directory (default: the bundled example)\n"
         "  --call CALL     the user's callsign (default QQ4ABC)\n"
         "  --subject TEXT  the subject of the user's message (default 'ARG @ QQ1BBS')\n"
      << "  --server PATH   the server to run (default: the " << kServerName << " beside this program)\n"
      << "  --keep          keep the scratch directory and say where it is\n"
#ifdef _WIN32
         "  --check [INIT.SRV]  check the setup against the BBS's INIT.SRV\n"
#else
         "  --check [FBB.CONF]  check the setup against the BBS's configuration file\n"
#endif
         "  -h, --help      print this text\n"
         "\n"
      << kCheckText
      << "The subject is 'ARG' there unless --subject names another.\n"
         "\n"
         "Exit status: 0 when the server ended with status 0 and the BBS would store\n"
         "every message the run added whole, as written (with --check: when every\n"
         "point lines up); 1 otherwise (a message stored otherwise than written, cut\n"
         "short or discarded, no message added; a point that does not line up); 2\n"
         "for a wrong use (an unknown option, an option without its value, a DIR that\n"
         "is no directory, a server that cannot be run) or when the tool itself cannot\n"
         "go on.\n";
}

// Installed, the examples are in ../share/doc/zarpel/ (in the zip, EXAMPLES
// beside the program); in the build tree, a file beside the program names
// the source tree's.
fs::path defaultExamples(const fs::path& self) {
  std::vector<fs::path> candidates = {self.parent_path() / ".." / "share" / "doc" / "zarpel" / "examples",
                                      self.parent_path() / "EXAMPLES"};
  std::string built;
  if (std::getline(std::ifstream(self.parent_path() / "zarpel-try.examples"), built)) candidates.push_back(built);
  for (const fs::path& candidate : candidates) {
    std::error_code error;
    if (entryNamed(candidate, "ZARPEL.CFG") && fs::is_directory(candidate, error)) return fs::canonical(candidate);
  }
  fail("no example directory found; name a server directory with --dir");
}

Options parseOptions(int argc, char** argv) {
  Options options;
  const fs::path self = selfPath(argv[0]);
  bool haveDir = false;
  bool haveServer = false;
  bool haveSubject = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    std::optional<std::string> value;
    if (const std::size_t eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
      value = arg.substr(eq + 1);
      arg.resize(eq);
    }
    auto take = [&]() -> std::string {
      if (value) return *value;
      if (i + 1 >= argc) fail("option " + arg + " needs a value");
      return argv[++i];
    };
    if (arg == "--help" || arg == "-h") {
      usage(std::cout);
      std::exit(0);
    } else if (arg == "--dir") {
      options.dir = take();
      haveDir = true;
    } else if (arg == "--call") {
      options.call = take();
    } else if (arg == "--subject") {
      options.subject = take();
      haveSubject = true;
    } else if (arg == "--check") {
      options.check = value ? fs::path(*value) : fs::path();
      if (!value && i + 1 < argc && argv[i + 1][0] != '-') options.check = argv[++i];
    } else if (arg == "--server") {
      options.server = take();
      haveServer = true;
    } else if (arg == "--keep" && !value) {
      options.keep = true;
    } else {
      std::cerr << kProgram << ": unknown option: " << shown(argv[i]) << "\n"
                << "Try '" << kProgram << " --help'.\n";
      std::exit(kUsageStatus);
    }
  }
  if (options.check) {
    if (haveDir || haveServer)
      fail(
          "--check runs the program that the BBS's configuration names, in its server directory: no --dir, no "
          "--server");
    if (options.check->empty()) options.check = kWindowsHost ? defaultInitSrv() : defaultBbsConfigFile();
    if (!haveSubject) options.subject = "ARG";
    return options;
  }
  if (!haveDir) options.dir = defaultExamples(self);
  if (!haveServer) options.server = self.parent_path() / kServerName;
  std::error_code error;
  if (!fs::is_directory(options.dir, error)) fail("no directory '" + options.dir.string() + "'");
  options.dir = fs::canonical(options.dir);
  if (options.server.empty() || !fs::is_regular_file(options.server, error) || !mayRun(options.server)) {
    fail("cannot run the server '" + options.server.string() + "'");
  }
  options.server = fs::absolute(options.server);
  return options;
}

// How each line of the file ends, when not with CR LF.
std::vector<std::string> oddLineEnds(std::string_view bytes) {
  // Gets one entry per line, with an empty string for CR LF, so that entry n-1 belongs to line n.
  // "a\r\nb\nc" gives "", " <LF alone>" and " <no line end>"; an empty file gives no entries.
  std::vector<std::string> ends;
  while (!bytes.empty()) {
    const std::size_t lf = bytes.find('\n');
    if (lf == std::string_view::npos) {
      ends.emplace_back(" <no line end>");
      break;
    }
    // The test for lf > 0 comes first because a line may be a lone LF, with no byte before it to
    // look at.
    ends.emplace_back(lf > 0 && bytes[lf - 1] == '\r' ? "" : " <LF alone>");
    bytes.remove_prefix(lf + 1);
  }
  return ends;
}

std::string statusText(const ServerEnd& end, bool& normal) {
  normal = false;
  if (!end.exited) return "killed by signal " + std::to_string(end.status);
  normal = end.status == 0;
  if constexpr (kWindowsHost) {
    return std::to_string(end.status) + (end.status == 0 ? " (a normal end" : " (a failure") +
           "; the Windows BBS never sees it)";
  }
  switch (end.status) {
    case 0: return "0 (a normal end)";
    case 10: return "10 (the BBS would keep the request message)";
    default:
      return std::to_string(end.status) +
             " (the BBS would log \"Error starting server\" and send its sysop a"
             " \"*** SERVER ERROR ***\" message)";
  }
}

std::string describe(const zarpel::CheckedMessage& message) {
  std::string kind = message.type == 'B' ? "a bulletin" : message.type == 'T' ? "NTS traffic" : "a private message";
  std::string text = kind + " to " + message.to;
  if (!message.atBbs.empty()) {
    text += " @ " + message.atBbs;
  } else {
    text += " on this BBS";
  }
  if (upper(message.to) == "SYSOP") text += " (handed to the sysops)";
  if (!message.from.empty()) text += ", sent by " + message.from;
  if (!message.bid.empty()) text += ", bulletin id " + message.bid;
  return text + ", title '" + shown(message.title) + "'";
}

std::string lineRange(std::size_t from, std::size_t to) {
  return from == to ? "line " + std::to_string(from) : "lines " + std::to_string(from) + ".." + std::to_string(to);
}

// The padding brings numbers up to 9999 to a width of six: 7 gets five spaces, 1000 gets two.
// Lines count from 1, hence ends[line - 1]; a line beyond the list is shown without an end mark.
void showLine(std::size_t line, const std::string& text, const std::vector<std::string>& ends) {
  std::cout << (line < 10     ? "     "
                : line < 100  ? "    "
                : line < 1000 ? "   "
                              : "  ")
            << line << " |" << shown(text) << "|" << (line <= ends.size() ? ends[line - 1] : "") << "\n";
}

// "after line 4: lines 5..12 are lost", in the terms a reader of the listing needs.
std::string cutText(const zarpel::CheckedMessage& message) {
  std::string text = "after ";
  if (message.endByte > 0) text += "the first " + std::to_string(message.endByte) + " bytes of ";
  text += "line " + std::to_string(message.storedThrough);
  if (message.storedThrough == message.firstLine + 1) text += " (the title)";
  if (message.storedThrough == message.firstLine) text += " (the address line)";
  text += ": ";
  std::size_t from = message.lostFrom;
  // The loss begins inside the last stored line, so that line is named by its rest and the range
  // goes on from the one after it.
  if (from == message.storedThrough) {
    text += "the rest of line " + std::to_string(from);
    if (from == message.lostTo) return text + " is lost";
    text += " and ";
    ++from;
  } else if (from == message.lostTo) {
    return text + "line " + std::to_string(from) + " is lost";
  }
  return text + lineRange(from, message.lostTo) + " are lost";
}

// The bytes the run added to mail.in, as the BBS would read them.
bool showMailIn(const std::string& bytes, std::size_t before) {
  const zarpel::ImportReading reading = zarpel::readImportFile(bytes);
  const std::vector<std::string> ends = oddLineEnds(bytes);
  std::cout << "\nmail.in: " << bytes.size() << " bytes added by the run";
  if (before > 0)
    std::cout << " (the " << before << " bytes it held before, copied from the directory, are not listed)";
  std::cout << ", " << reading.messages.size() << (reading.messages.size() == 1 ? " message" : " messages")
            << ". Each line is shown between | marks, without its CR LF.\n";

  std::vector<bool> shownSkipped(reading.skipped.size(), false);
  std::size_t whole = 0;
  std::size_t otherwise = 0;
  std::size_t cut = 0;
  for (std::size_t k = 0; k < reading.messages.size(); ++k) {
    const zarpel::CheckedMessage& message = reading.messages[k];
    std::cout << "\nmessage " << k + 1 << ", lines " << message.firstLine << "-" << message.lastLine << ":\n";
    for (std::size_t i = 0; i < message.lines.size(); ++i) showLine(message.firstLine + i, message.lines[i], ends);
    switch (message.verdict) {
      case zarpel::Verdict::StoredWhole:
        ++whole;
        std::cout << "  => the BBS would store it whole: " << describe(message) << "\n";
        break;
      case zarpel::Verdict::StoredOtherwise:
        ++otherwise;
        std::cout << "  => the BBS would store it, but NOT AS WRITTEN: " << describe(message) << "\n"
                  << "     why: " << message.otherwiseReason << "\n";
        break;
      case zarpel::Verdict::CutEarly: {
        ++cut;
        std::cout << "  => the BBS would CUT IT SHORT " << cutText(message) << "\n"
                  << "     why: " << message.cutReason << "\n"
                  << "     what it stores: " << describe(message) << "\n";
        if (!message.otherwiseReason.empty()) std::cout << "     and: " << message.otherwiseReason << "\n";
        bool headed = false;
        for (std::size_t i = 0; i < reading.skipped.size(); ++i) {
          const auto& [line, text] = reading.skipped[i];
          // The line that ended it is listed above, with the message.
          if (line < message.lostFrom || line > message.lostTo || line == message.lastLine) continue;
          if (!headed) std::cout << "     passed over without a word:\n";
          headed = true;
          shownSkipped[i] = true;
          showLine(line, text, ends);
        }
        break;
      }
      case zarpel::Verdict::Discarded:
        std::cout << "  => the BBS would DISCARD it: " << message.discardReason << "\n";
        break;
    }
    for (const std::string& note : message.notes) std::cout << "     note: " << note << "\n";
  }
  bool skippedText = false;
  for (std::size_t i = 0; i < reading.skipped.size(); ++i) {
    const auto& [line, text] = reading.skipped[i];
    if (text.empty() || shownSkipped[i]) continue;
    if (!skippedText) std::cout << "\nlines outside any message, which the BBS passes over:\n";
    skippedText = true;
    showLine(line, text, ends);
  }
  const std::size_t total = reading.messages.size();
  std::cout << "\nthe BBS would store " << whole << " of " << total << (total == 1 ? " message" : " messages")
            << " whole";
  if (otherwise > 0) std::cout << ", store " << otherwise << " otherwise than written";
  if (cut > 0) std::cout << ", cut " << cut << " short";
  if (total - whole - otherwise - cut > 0) std::cout << ", discard " << total - whole - otherwise - cut;
  std::cout << ".\n";
  return total > 0 && whole == total;
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = parseOptions(argc, argv);
  if (options.check) {
    const CheckRequest request{options.call, options.subject, options.keep};
    const bool linedUp = kWindowsHost ? checkWindowsSetup(*options.check, request, std::cout)
                                      : checkSetup(*options.check, request, std::cout);
    return linedUp ? 0 : 1;
  }

  const fs::path scratch = makeScratch();
  std::error_code error;
  std::string copied;
  if (const auto cfg = entryNamed(options.dir, "ZARPEL.CFG", "ZARPel.cfg")) {
    const ServerConfigFile config = readServerConfig(readFile(*cfg));
    const std::string bytes = anchoredConfig(config, options.dir);
    writeFile(scratch / cfg->filename(), bytes);
    copied = cfg->filename().string();
    if (bytes != config.bytes)
      copied += " (its table directory '" + config.values[1].text + "' taken from the directory)";
  }
  std::size_t before = 0;
  if (const auto old = entryNamed(options.dir, "MAIL.IN", "mail.in"); old && fs::is_regular_file(*old, error)) {
    const std::string bytes = readFile(*old);
    before = bytes.size();
    writeFile(scratch / old->filename(), bytes);
    copied += (copied.empty() ? "" : " and ") + old->filename().string();
  }

  const std::string request = requestText(options.call, options.subject);
  const fs::path requestPath = scratch / kFirstRequestName;
  writeFile(requestPath, request);

  std::cout << "BBS server directory " << options.dir.string() << "; "
            << (copied.empty() ? std::string("nothing") : copied) << " copied to " << scratch.string() << "\n"
            << "request file " << requestPath.string() << ", as the BBS writes it:\n";
  std::istringstream lines(request);
  for (std::string line; std::getline(lines, line);) std::cout << "  |" << shown(line) << "|\n";
  if (options.subject.size() > kSubjectKept) {
    std::cout << "  (the subject is cut to " << kSubjectKept << " characters, as the BBS cuts it)\n";
  }
  if constexpr (kWindowsHost) {
    std::cout << "the BBS runs, in " << scratch.string() << ": " << options.server.string() << " "
              << requestPath.string() << "\n";
  } else {
    std::cout << "the BBS runs: cd " << scratch.string() << " ; " << options.server.string() << " "
              << requestPath.string() << "\n";
  }

  const ServerEnd end = launchServer(options.server, scratch, requestPath.string());
  bool normal = false;
  std::cout << "\nserver exit status: " << statusText(end, normal) << "\n";
  if (end.standardError.empty()) {
    std::cout << "server standard error: nothing\n";
  } else {
    std::istringstream errLines(end.standardError);
    for (std::string line; std::getline(errLines, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      std::cout << "server standard error: " << shown(line) << "\n";
    }
  }

  bool allWhole = false;
  const auto mailIn = entryNamed(scratch, "MAIL.IN", "mail.in");
  const std::string bytes = mailIn ? readFile(*mailIn) : std::string();
  if (bytes.size() > before) {
    allWhole = showMailIn(bytes.substr(before), before);
  } else {
    std::cout << "\nnothing added to mail.in: the user gets no answer.\n";
  }

  if (options.keep) {
    std::cout << "\nscratch directory kept: " << scratch.string() << "\n";
  } else {
    fs::remove_all(scratch, error);
  }
  return normal && allWhole ? 0 : 1;
}
