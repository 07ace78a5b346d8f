/*
 * Parses the BBS's configuration into settings and server declarations, then follows them from the
 * declaration to the program, ZARPel.cfg, the data directory and the import file, printing what it
 * finds. checkSetup drives this in a fixed order, because later points use paths worked out by
 * earlier ones; it leaves early where nothing further can be told and otherwise goes on after a
 * failure. Results pass through one Report, whose failure count decides the final answer. Last,
 * checkAnswer runs the real program twice in a copy of the server directory and judges the mail of
 * the first run with the import reader.
 */
#include "tools/setup_check.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <sstream>

#include "tools/import_check.h"
#include "tools/try_run.h"

namespace fs = std::filesystem;

namespace zarpel::tool {

namespace {

constexpr std::size_t kKeyCounts = 4;
constexpr std::size_t kServerName = 6;
// The longest request file name the BBS writes; 01 to 09 are all as long.
constexpr const char* kBbsRequestName = "l_serv09.in";

std::string upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  return out;
}

// The result is a view into text and must not outlive it. Text of nothing but blanks gives an
// empty view. CR counts as a blank, so a line split at its LF loses the CR of a CR LF end here.
std::string_view trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

// Takes off one pair of quotes, and only when both are there; the size test keeps a lone quote
// from being its own partner. Blanks inside the quotes stay, so a caller trims before this call,
// not after it.
std::string unquoted(std::string_view value) {
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
  return std::string(value);
}

std::vector<std::string> words(std::string_view text) {
  std::vector<std::string> out;
  std::istringstream in{std::string(text)};
  for (std::string word; in >> word;) out.push_back(word);
  return out;
}

// The three values of ZARPel.cfg as the server's field reader takes them:
// a comma or a line end (CR LF, LF, or CR) ends a value, blanks around it
// go, double quotes keep what they hold; the end-of-file mark ends the file.
std::vector<std::string> configValues(std::string_view bytes) {
  if (const std::size_t mark = bytes.find('\x1a'); mark != std::string_view::npos) bytes = bytes.substr(0, mark);
  std::vector<std::string> values;
  std::size_t at = 0;
  // Each turn takes one value and steps over what ended it. For 'AB , "x,y" z,5' the turns give AB
  // (blanks trimmed), x,y (its comma is inside quotes, and the z after them is dropped) and 5. Two
  // commas in a row give an empty value that still counts towards the three, but a comma at the
  // very end starts no further value.
  while (at < bytes.size() && values.size() < 3) {
    while (at < bytes.size() && bytes[at] == ' ') ++at;
    std::string value;
    if (at < bytes.size() && bytes[at] == '"') {
      const std::size_t close = bytes.find('"', at + 1);
      value = std::string(bytes.substr(at + 1, close == std::string_view::npos ? close : close - at - 1));
      at = close == std::string_view::npos ? bytes.size() : close + 1;
      while (at < bytes.size() && bytes[at] != ',' && bytes[at] != '\r' && bytes[at] != '\n') ++at;
    } else {
      const std::size_t end = std::min(bytes.find_first_of(",\r\n", at), bytes.size());
      value = std::string(trimmed(bytes.substr(at, end - at)));
      at = end;
    }
    // CR LF is one end: this step moves to the LF and the next one passes it. Otherwise the LF
    // would end an empty value of its own, and a file with one value per line would fill the three
    // places too soon.
    if (at < bytes.size() && bytes[at] == '\r' && at + 1 < bytes.size() && bytes[at + 1] == '\n') ++at;
    if (at < bytes.size()) ++at;
    values.push_back(value);
  }
  return values;
}

// A host path found component by component without regard to letter case,
// as the server finds its files; components past the first missing one stay
// as written.
fs::path caseBlind(const fs::path& path) {
  // The path grows from the root, so each lookup happens in a directory already matched to its
  // real spelling. With only /var/ax25 on the disk, /var/AX25/new/Sub becomes /var/ax25/new/Sub:
  // AX25 is matched, new is absent, and Sub is then added without a lookup.
  fs::path found = path.root_path();
  bool missing = false;
  for (const fs::path& part : path.relative_path()) {
    const std::string name = part.string();
    if (!missing && name != "." && name != "..") {
      std::error_code error;
      if (fs::is_directory(found, error)) {
        if (const auto entry = entryNamed(found, upper(name), name)) {
          found = *entry;
          continue;
        }
      }
      missing = true;
    }
    found /= part;
  }
  return found;
}

// The host directory that a directory name of ZARPel.cfg names, taken from
// the server directory as the server takes it: one drive C:, '\' or '/'.
std::optional<fs::path> serverDirectoryName(std::string_view name, const fs::path& serverDir) {
  std::string path(name);
  // 'C:\FBB\DATA' becomes /FBB/DATA and counts from the host's root; 'DATA' and 'C:DATA' count
  // from serverDir; 'D:\DATA' gives nullopt. The drive must go first, since with it in front the
  // path would not begin with a slash and would be taken as relative.
  if (path.size() >= 2 && path[1] == ':') {
    if (upper(path.substr(0, 1)) != "C") return std::nullopt;
    path.erase(0, 2);
  }
  std::replace(path.begin(), path.end(), '\\', '/');
  const fs::path host = !path.empty() && path[0] == '/' ? fs::path(path) : serverDir / path;
  return caseBlind(host.lexically_normal());
}

// equivalent compares the files themselves, so paths through different links match, but it needs
// files that exist. The fallback compares resolved names and so also serves paths whose end is
// missing.
bool sameFile(const fs::path& a, const fs::path& b) {
  std::error_code error;
  if (fs::equivalent(a, b, error)) return true;
  return fs::weakly_canonical(a, error) == fs::weakly_canonical(b, error);
}

// Where a write through `path` lands: a link followed to its end, even
// where that end does not exist yet (the BBS deletes the file it imported).
fs::path linkEnd(fs::path path) {
  // The limit ends the walk when links point at each other. symlink_status looks at the link and
  // not at its target, so a dangling link is followed too. A relative target counts from the
  // directory of the link, not from the working directory.
  for (int hops = 0; hops < 40; ++hops) {
    std::error_code error;
    if (!fs::is_symlink(fs::symlink_status(path, error))) break;
    const fs::path target = fs::read_symlink(path, error);
    if (error) break;
    path = target.is_absolute() ? target : path.parent_path() / target;
  }
  std::error_code error;
  return fs::weakly_canonical(path, error);
}

std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// Holds the outcome of the whole check: only fail adds to the count, and the count alone decides
// allLinedUp. The stream is kept by reference and must outlive the report.
class Report {
 public:
  explicit Report(std::ostream& out) : out_(out) {}
  void ok(const std::string& text) { out_ << "ok    " << text << "\n"; }
  void note(const std::string& text) { out_ << "note  " << text << "\n"; }
  void fail(const std::string& text) {
    out_ << "FAIL  " << text << "\n";
    ++failures_;
  }
  // A point the rest depends on failed: the rest is not checked.
  bool stop(const std::string& what) {
    // Adds nothing to failures_, since the failure that leads here has been counted already. The
    // fixed false lets checkSetup leave with 'return report.stop(...)'.
    out_ << "      (" << what << " cannot be checked)\n";
    return false;
  }
  bool allLinedUp() const { return failures_ == 0; }
  int failures() const { return failures_; }
  std::ostream& out() { return out_; }

 private:
  std::ostream& out_;
  int failures_ = 0;
};

std::string lineOf(const BbsConfig::Setting& setting, const char* key) {
  return "line " + std::to_string(setting.line) + ": " + key + " = " + setting.value;
}

const BbsConfig::Server* zarpelServer(const BbsConfig& config) {
  // The whole list is searched by name before any program is looked at, so a line named ZARPEL
  // wins over an earlier one that merely runs such a program. The second pass finds the server
  // under another name, which checkSetup then judges. The pointer goes into config.servers and is
  // good only while that vector is unchanged.
  for (const BbsConfig::Server& server : config.servers) {
    if (server.name == "ZARPEL") return &server;
  }
  for (const BbsConfig::Server& server : config.servers) {
    if (upper(fs::path(server.program).filename().string()).rfind("ZARPEL", 0) == 0) return &server;
  }
  return nullptr;
}

std::string describeReply(const CheckedMessage& message) {
  return "to " + message.to + (message.atBbs.empty() ? "" : " @ " + message.atBbs) + ", title '" +
         shown(message.title) + "'";
}

// Runs the server as the BBS would on a request, in a scratch copy of the
// server directory, and reads what it appended as the BBS would.
void checkAnswer(const fs::path& program, const fs::path& serverDir, const fs::path& dataDir,
                 const CheckRequest& request, Report& report) {
  const fs::path scratch = makeScratch();
  copyTree(serverDir, scratch);
  const auto old = entryNamed(scratch, "MAIL.IN", "mail.in");
  // The copy brings along mail that is already waiting. Its size is noted before the run so that
  // only the appended bytes are judged: with 500 bytes before and 820 after, the reader gets the
  // last 320.
  const std::size_t before = old ? readFile(*old).size() : 0;
  const fs::path requestPath = scratch / "l_serv01.in";
  writeFile(requestPath, requestText(request.call, request.subject));

  const ServerEnd end = runServer(program, scratch, requestPath.string());
  const auto written = entryNamed(scratch, "MAIL.IN", "mail.in");
  const std::string bytes = written ? readFile(*written) : std::string();
  // substr throws when its start lies past the end, so min covers a mail.in that came out shorter
  // or is gone; the reader then gets an empty view.
  const ImportReading reading = readImportFile(std::string_view(bytes).substr(std::min(before, bytes.size())));
  std::size_t whole = 0;
  for (const CheckedMessage& message : reading.messages) whole += message.verdict == Verdict::StoredWhole ? 1 : 0;
  const bool exited = WIFEXITED(end.waitStatus);
  const int status = exited ? WEXITSTATUS(end.waitStatus) : -1;
  const std::string asked = "a request from " + request.call + " with the subject '" + request.subject + "'";
  // All of this must hold: a normal exit, status 0, at least one message, and each one
  // StoredWhole; a single StoredOtherwise among several fails the point. The test for an empty
  // list is needed because 0 whole out of 0 would otherwise pass, and front() needs an element.
  if (exited && status == 0 && !reading.messages.empty() && whole == reading.messages.size()) {
    report.ok(asked + ", run as the BBS runs it in a copy of the server directory (" + scratch.string() +
              "): answered with " + std::to_string(whole) + (whole == 1 ? " message" : " messages") +
              " that the BBS would store whole, " + describeReply(reading.messages.front()));
  } else {
    std::string why = exited ? "exit status " + std::to_string(status) : "killed by a signal";
    if (!end.standardError.empty()) why += ", '" + shown(firstLine(end.standardError)) + "'";
    const std::size_t count = reading.messages.size();
    why += ", " + std::to_string(count) + (count == 1 ? " message" : " messages") + " in mail.in, " +
           std::to_string(whole) + " of " + (count == 1 ? "it" : "them") + " stored whole";
    for (const CheckedMessage& message : reading.messages) {
      if (message.verdict == Verdict::Discarded) why += "; one discarded: " + message.discardReason;
      if (message.verdict == Verdict::CutEarly) why += "; one cut short: " + message.cutReason;
      if (message.verdict == Verdict::StoredOtherwise) why += "; one stored otherwise: " + message.otherwiseReason;
    }
    report.fail(asked + ", run as the BBS runs it in a copy of the server directory (" + scratch.string() +
                "), is not answered: " + why);
  }

  // The path the BBS hands over has the shape of its data directory: the
  // server's name rules must take it. It is read from the data directory
  // when there, never written; the scratch copy gets whatever the run writes.
  const fs::path bbsRequest = dataDir / kBbsRequestName;
  // Only the path matters in this second run, so its exit status and mail are not looked at. Just
  // the three errors named below, on the first line of standard error, count as a refusal; any
  // other outcome, such as a complaint that the file is not there, counts as taken.
  const ServerEnd shape = runServer(program, scratch, bbsRequest.string());
  const std::string said = firstLine(shape.standardError);
  const bool refused = said.find("error 64:") != std::string::npos || said.find("error 68:") != std::string::npos ||
                       said.find("error 76:") != std::string::npos;
  if (refused) {
    report.fail("the request files the BBS writes, such as " + bbsRequest.string() + ", are refused by the server: '" +
                shown(said) + "' (" + std::to_string(bbsRequest.string().size()) + " characters)");
  } else {
    report.ok("the request files the BBS writes, such as " + bbsRequest.string() + ", are taken by the server (" +
              std::to_string(bbsRequest.string().size()) + " characters)");
  }
  std::error_code error;
  if (request.keep) {
    report.note("scratch directory kept: " + scratch.string());
  } else {
    fs::remove_all(scratch, error);
  }
}

}  // namespace

BbsConfig readBbsConfig(std::string_view text) {
  BbsConfig config;
  std::size_t number = 0;
  while (!text.empty()) {
    const std::size_t lf = text.find('\n');
    const std::string_view line = trimmed(text.substr(0, lf));
    text = lf == std::string_view::npos ? std::string_view() : text.substr(lf + 1);
    // Counted before any line is skipped, so that comments and blank lines are included and the
    // reports give true positions in the file.
    ++number;
    if (line.empty() || line.front() == '#') continue;
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    // The key is trimmed before it is cut, so 'Import' and 'IMPO' both become IMPO. When a setting
    // is repeated, the later line replaces both the value and the line number.
    const std::string key = upper(trimmed(line.substr(0, equals)).substr(0, kKeyCounts));
    const std::string value = unquoted(trimmed(line.substr(equals + 1)));
    const BbsConfig::Setting setting{value, number};
    if (key == "CALL") {
      config.callsign = setting;
    } else if (key == "DATA") {
      config.data = setting;
    } else if (key == "SDIR") {
      config.serverDir = setting;
    } else if (key == "IMPO") {
      config.import = setting;
    } else if (key == "SERV") {
      const std::vector<std::string> parts = words(value);
      if (parts.empty()) continue;
      // 'server = zarpel_x zarpel Route requests' gives the name ZARPEL, the declared name
      // zarpel_x and the program zarpel; the words after the second are not used. A missing
      // program is kept as an empty string, which checkSetup reports.
      BbsConfig::Server server{
          upper(parts[0]).substr(0, kServerName), parts[0], parts.size() > 1 ? parts[1] : "", number, {}};
      const auto same = std::find_if(config.servers.begin(), config.servers.end(),
                                     [&](const BbsConfig::Server& s) { return s.name == server.name; });
      if (same == config.servers.end()) {
        config.servers.push_back(server);
      } else {
        server.overridden = same->overridden;
        server.overridden.push_back(same->line);
        *same = server;
      }
    }
  }
  return config;
}

fs::path defaultBbsConfigFile() {
  const std::vector<fs::path> places = {"/etc/ax25/fbb.conf", "/usr/local/etc/ax25/fbb.conf"};
  for (const fs::path& place : places) {
    std::error_code error;
    if (fs::exists(place, error)) return place;
  }
  // With neither file there a path still comes back, so that checkSetup can name what it could not
  // read.
  return places.front();
}

bool checkSetup(const fs::path& bbsConfigFile, const CheckRequest& request, std::ostream& out) {
  Report report(out);
  const bool found = access(bbsConfigFile.c_str(), R_OK) == 0 && !fs::is_directory(bbsConfigFile);
  if (!found) {
    report.fail("cannot read the BBS's configuration file " + bbsConfigFile.string() +
                " (name it: zarpel-try --check FILE)");
    return false;
  }
  const BbsConfig config = readBbsConfig(readFile(bbsConfigFile));
  report.ok("the BBS's configuration file " + bbsConfigFile.string());
  if (geteuid() == 0) {
    report.note(
        "checked as root, who may read and write nearly everything: the rights below hold for the BBS "
        "only if it runs as root too; else run the check as the BBS's user");
  }

  // The declaration.
  const BbsConfig::Server* server = zarpelServer(config);
  if (server == nullptr) {
    report.fail("no server line declares zarpel: add 'server = ZARPEL zarpel Route requests'");
    return report.stop("the rest");
  }
  std::string declared =
      "line " + std::to_string(server->line) + ": server " + server->declaredName + " " + server->program;
  for (const std::size_t earlier : server->overridden) {
    declared += " (line " + std::to_string(earlier) + " for the same name is overridden: the last line of a name wins)";
  }
  // The call starts after 'SP ', the name and ' < ', which is character 7 plus the length of the
  // name: 13 for six letters, but 11 for four, where reading from the 13th would lose the first
  // two characters of the call. A longer name cannot occur here, as readBbsConfig cuts it to six.
  if (server->name.size() < kServerName) {
    report.fail(declared + ": the name has " + std::to_string(server->name.size()) +
                " characters; the server reads the user's callsign from the 13th character of 'SP NAME < CALL', "
                "right only for a name of six, such as ZARPEL");
  } else {
    report.ok(declared + ": a private message to " + server->name + " calls it");
  }
  // An empty name joined to serverDir would stand for the directory itself, and the checks below
  // would then judge that.
  if (server->program.empty()) {
    report.fail("the server line names no program");
    return report.stop("the rest");
  }

  // The server directory and the program in it.
  if (!config.serverDir) {
    report.fail("no sdir line: the BBS runs 'cd SDIR ; ./" + server->program + " REQUEST' in its server directory");
    return report.stop("the rest");
  }
  const fs::path serverDir = config.serverDir->value;
  std::error_code error;
  if (!fs::is_directory(serverDir, error)) {
    report.fail(lineOf(*config.serverDir, "sdir") + ": not a directory");
    return report.stop("the rest");
  }
  report.ok(lineOf(*config.serverDir, "sdir") + ": the server directory, where the BBS runs its servers");
  const fs::path program = serverDir / server->program;
  std::string programName = program.string();
  if (fs::is_symlink(fs::symlink_status(program, error)))
    programName += " (a link to " + linkEnd(program).string() + ")";
  // Both tests follow links, so a link to a program passes. Absence is reported ahead of this
  // result, because a missing file is not runnable either but needs another remedy; a link whose
  // target is missing counts as absent.
  const bool runnable = fs::is_regular_file(program, error) && access(program.c_str(), X_OK) == 0;
  if (!fs::exists(program, error)) {
    report.fail(programName + ": missing; copy the program there, or link it (ln -s $(command -v zarpel) " +
                program.string() + ")");
  } else if (!runnable) {
    report.fail(programName + ": not a program this user may run (chmod 755 " + program.string() + ")");
  } else {
    report.ok(programName + ": a program this user may run");
  }

  // ZARPel.cfg: the BBS's call and its data directory.
  const auto cfg = entryNamed(serverDir, "ZARPEL.CFG", "ZARPel.cfg");
  // Stays empty when the file is absent or unreadable. The comparisons further down ask for its
  // size first, so they are left out then instead of failing again for the same cause.
  std::vector<std::string> values;
  if (!cfg) {
    report.fail("no ZARPel.cfg in " + serverDir.string() +
                ": each request would get the notice 'Mal configurado "
                "ZarPel!' instead of an answer");
  } else if (access(cfg->c_str(), R_OK) != 0) {
    report.fail(cfg->string() + ": this user may not read it");
  } else {
    values = configValues(readFile(*cfg));
    if (values.size() < 3) {
      report.fail(cfg->string() + ": holds " + std::to_string(values.size()) +
                  " of its three values (the BBS's call, the directory of hroute.sys, the routes per part)");
    } else {
      report.ok(cfg->string() + ": call " + values[0] + ", hroute.sys in " + values[1] + ", " + values[2] +
                " routes per part");
    }
  }
  // Drops the case and whatever follows the first point, so 'qq4abc.area' equals QQ4ABC. Two empty
  // calls would be equal as well, hence the extra test where this is used.
  const auto callOf = [](std::string_view call) { return upper(call.substr(0, call.find('.'))); };
  if (!config.callsign) {
    report.fail("no callsign line: the BBS's call cannot be compared with ZARPel.cfg's");
  } else if (values.size() >= 1) {
    if (callOf(values[0]) == callOf(config.callsign->value) && !callOf(values[0]).empty()) {
      report.ok("ZARPel.cfg names the BBS's call " + callOf(config.callsign->value) + " (" +
                lineOf(*config.callsign, "callsign") + ")");
    } else {
      report.fail("ZARPel.cfg names the call '" + values[0] + "', the BBS is " + callOf(config.callsign->value) + " (" +
                  lineOf(*config.callsign, "callsign") +
                  "): the answers would name another BBS, and the notice go to another call");
    }
  }
  // Set whenever there is a data line, whatever ZARPel.cfg holds; the trial run at the end depends
  // on it.
  std::optional<fs::path> dataDir;
  if (!config.data) {
    report.fail("no data line: where the BBS keeps hroute.sys and writes its requests cannot be told");
  } else {
    dataDir = caseBlind(fs::path(config.data->value).lexically_normal());
    if (values.size() >= 2) {
      // The two files may spell one directory differently, such as 'C:\FBB' and /fbb, so both are
      // turned into host paths and compared as files, not as text.
      const auto named = serverDirectoryName(values[1], serverDir);
      if (!named) {
        report.fail("ZARPel.cfg names the directory '" + values[1] +
                    "' on a drive other than C:, the one drive the server has on this host");
      } else if (sameFile(*named, *dataDir)) {
        report.ok("ZARPel.cfg's directory " + values[1] + " is the BBS's data directory (" +
                  lineOf(*config.data, "data") + ")");
      } else {
        const std::string host = named->string() == values[1] ? "" : " (" + named->string() + ")";
        report.fail("ZARPel.cfg's directory " + values[1] + host + " is not the BBS's data directory (" +
                    lineOf(*config.data, "data") + "), where the BBS keeps its hroute.sys");
      }
    }
    const auto table = entryNamed(*dataDir, "HROUTE.SYS", "hroute.sys");
    if (!table) {
      report.fail("no hroute.sys in " + dataDir->string() +
                  ": the BBS writes it from the messages it receives; until then every request gets the notice");
    } else if (access(table->c_str(), R_OK) != 0) {
      report.fail(table->string() + ": this user may not read it");
    } else {
      report.ok(table->string() + ": readable");
    }
    if (access(dataDir->c_str(), W_OK | X_OK) != 0) {
      report.fail(dataDir->string() + ": this user may not write in it, where the BBS writes its requests");
    }
  }

  // The import file and the server directory's mail.in.
  const auto existing = entryNamed(serverDir, "MAIL.IN", "mail.in");
  const fs::path serverMail = existing ? *existing : serverDir / "mail.in";
  const fs::path lands = linkEnd(serverMail);
  std::string written = serverMail.string();
  if (lands != fs::weakly_canonical(serverMail, error)) written += " (a link to " + lands.string() + ")";
  if (!config.import) {
    report.fail("no import line: the BBS imports its default file, not " + serverMail.string() +
                "; add 'import = " + serverMail.string() + "'");
  } else if (lands == linkEnd(config.import->value)) {
    // Both sides have been followed to their ends, so it makes no difference whether mail.in links
    // to the import file, the import file to mail.in, or both to a third.
    report.ok(lineOf(*config.import, "import") + ": the file the server appends to, " + written);
  } else {
    report.fail(lineOf(*config.import, "import") + ": the BBS imports that file, the server appends to " + written +
                "; point import there, or make " + serverMail.string() + " a link to the import file");
  }
  const fs::path landsIn = lands.parent_path();
  // The directory is tested even when mail.in exists, because the BBS deletes the file after
  // importing it and it must then be created anew. The rights that count are those where the link
  // ends, which need not be in the server directory.
  if (access(landsIn.c_str(), W_OK | X_OK) != 0) {
    report.fail(landsIn.string() + ": this user may not write in it, so mail.in cannot be created there");
  } else if (fs::exists(lands, error) && access(lands.c_str(), W_OK) != 0) {
    report.fail(lands.string() + ": this user may not write it");
  } else {
    report.ok(landsIn.string() + ": this user may create and write mail.in there");
  }

  // Earlier failures elsewhere do not bar the trial: with a wrong ZARPel.cfg it still runs and
  // shows what comes of it. It needs only a program that can start and the data directory, from
  // which the second run's path is made. If either is lacking, a failure has been counted already.
  if (runnable && dataDir) {
    checkAnswer(program, serverDir, *dataDir, request, report);
  } else {
    report.stop("answering a request");
  }
  out << (report.allLinedUp() ? "\nthe setup lines up.\n"
                              : "\n" + std::to_string(report.failures()) +
                                    (report.failures() == 1 ? " point does" : " points do") + " not line up.\n");
  return report.allLinedUp();
}

}  // namespace zarpel::tool
