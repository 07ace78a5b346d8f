#include "tools/setup_common.h"

#include <algorithm>
#include <sstream>

#include "tools/import_check.h"
#include "tools/try_run.h"

namespace fs = std::filesystem;

namespace zarpel::tool {

std::string_view trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

std::vector<std::string> words(std::string_view text) {
  std::vector<std::string> out;
  std::istringstream in{std::string(text)};
  for (std::string word; in >> word;) out.push_back(word);
  return out;
}

namespace {

bool isSlash(char c) { return c == '\\' || c == '/'; }

// The part of a call before its first point, upper-cased: what the BBS
// reads as the callsign.
std::string baseCall(std::string_view call) { return upper(call.substr(0, call.find('.'))); }

// A callsign the BBS takes as an addressee: 1 to 6 letters, digits, '#', '-', '_'.
bool addressable(std::string_view call) {
  if (call.empty() || call.size() > 6) return false;
  return std::all_of(call.begin(), call.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '#' || c == '-' ||
           c == '_';
  });
}

std::string describeReply(const CheckedMessage& message) {
  return "to " + message.to + (message.atBbs.empty() ? "" : " @ " + message.atBbs) + ", title '" +
         shown(message.title) + "'";
}

}  // namespace

bool Report::close() {
  out_ << (failures_ == 0 ? "\nthe setup lines up.\n"
                          : "\n" + std::to_string(failures_) + (failures_ == 1 ? " point does" : " points do") +
                                " not line up.\n");
  return failures_ == 0;
}

std::string firstLine(const std::string& text) {
  std::string line = text.substr(0, text.find('\n'));
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

ServerConfigFile readServerConfig(std::string bytes) {
  ServerConfigFile config;
  config.bytes = std::move(bytes);
  std::string_view all = config.bytes;
  if (const std::size_t mark = all.find('\x1a'); mark != std::string_view::npos) all = all.substr(0, mark);
  std::size_t at = 0;
  while (at < all.size() && config.values.size() < 3) {
    while (at < all.size() && all[at] == ' ') ++at;
    ServerConfigFile::Value value;
    if (at < all.size() && all[at] == '"') {
      const std::size_t close = all.find('"', at + 1);
      const std::size_t end = close == std::string_view::npos ? all.size() : close;
      value = {std::string(all.substr(at + 1, end - at - 1)), at + 1, end - at - 1};
      at = close == std::string_view::npos ? all.size() : close + 1;
      while (at < all.size() && all[at] != ',' && all[at] != '\r' && all[at] != '\n') ++at;
    } else {
      const std::size_t end = std::min(all.find_first_of(",\r\n", at), all.size());
      std::size_t last = end;
      while (last > at && all[last - 1] == ' ') --last;
      value = {std::string(all.substr(at, last - at)), at, last - at};
      at = end;
    }
    if (at < all.size() && all[at] == '\r' && at + 1 < all.size() && all[at + 1] == '\n') ++at;
    if (at < all.size()) ++at;
    config.values.push_back(value);
  }
  return config;
}

std::string dosDirectory(const fs::path& dir) {
  std::error_code error;
  const fs::path real = fs::weakly_canonical(dir, error);
  std::string name = (error ? dir : real).string();
  if constexpr (!kWindowsHost) name = "C:" + name;
  std::replace(name.begin(), name.end(), '/', '\\');
  while (name.size() > 3 && name.back() == '\\') name.pop_back();
  return name;
}

std::string anchoredDirectory(std::string_view name, std::string_view serverDir) {
  std::string_view rest = name;
  if (rest.size() >= 2 && rest[1] == ':') {
    // Another drive has a current directory of its own.
    if (serverDir.size() < 2 || upper(rest.substr(0, 1)) != upper(serverDir.substr(0, 1))) return std::string(name);
    rest.remove_prefix(2);
  }
  if (!rest.empty() && isSlash(rest.front())) return std::string(name);
  std::string anchored(serverDir);
  if (!rest.empty()) {
    if (!isSlash(anchored.back())) anchored += '\\';
    anchored += rest;
  }
  return anchored;
}

std::string anchoredConfig(const ServerConfigFile& config, const fs::path& serverDir) {
  if (config.values.size() < 2) return config.bytes;
  const ServerConfigFile::Value& dir = config.values[1];
  const std::string anchored = anchoredDirectory(dir.text, dosDirectory(serverDir));
  if (anchored == dir.text) return config.bytes;
  std::string bytes = config.bytes;
  bytes.replace(dir.at, dir.size, anchored);
  return bytes;
}

void checkCall(const std::string& configured, const std::optional<std::string>& bbsCall, const std::string& bbsWhere,
               Report& report) {
  const std::string call = baseCall(configured);
  const std::string local =
      "the answers are delivered, and one to a subject that names no BBS stays on this BBS; the notice about a "
      "missing file goes to SYSOP";
  if (call.empty()) {
    report.note("ZARPel.cfg names no call: " + local);
    return;
  }
  if (!bbsCall) {
    if (addressable(call)) {
      report.ok("ZARPel.cfg names the call " + call + ": it must be your BBS's call");
    } else {
      report.note("ZARPel.cfg names the call '" + configured +
                  "', which the BBS does not take as a callsign: " + local);
    }
    return;
  }
  const std::string own = baseCall(*bbsCall);
  if (call == own && addressable(call)) {
    report.ok("ZARPel.cfg names the BBS's call " + own + " (" + bbsWhere + ")");
  } else if (!addressable(call) && call.rfind(own + "-", 0) == 0) {
    report.note("ZARPel.cfg names the call '" + configured + "', the BBS's call " + own + " with an SSID (" + bbsWhere +
                "): " + local + ", not to " + own);
  } else if (!addressable(call)) {
    report.note("ZARPel.cfg names the call '" + configured + "', which the BBS does not take as a callsign (" +
                bbsWhere + "): " + local);
  } else {
    report.fail("ZARPel.cfg names the call '" + configured + "', the BBS is " + own + " (" + bbsWhere +
                "): the answers would name another BBS, and the notice go to another call");
  }
}

void checkAnswer(const Trial& trial, const CheckRequest& request, Report& report) {
  const fs::path scratch = makeScratch();
  std::string anchoredNote;
  if (trial.config) {
    const ServerConfigFile config = readServerConfig(readFile(*trial.config));
    const std::string bytes = anchoredConfig(config, trial.serverDir);
    writeFile(scratch / trial.config->filename(), bytes);
    if (bytes != config.bytes) {
      anchoredNote = ", ZARPel.cfg's table directory '" + config.values[1].text + "' taken from " +
                     trial.serverDir.string() + " as the server takes it there";
    }
  }
  std::size_t before = 0;
  std::error_code error;
  if (const auto old = entryNamed(trial.serverDir, "MAIL.IN", "mail.in"); old && fs::is_regular_file(*old, error)) {
    const std::string bytes = readFile(*old);
    before = bytes.size();
    writeFile(scratch / old->filename(), bytes);
  }
  const fs::path requestPath = scratch / kFirstRequestName;
  writeFile(requestPath, requestText(request.call, request.subject));

  const ServerEnd end = launchServer(trial.program, scratch, requestPath.string());
  const auto written = entryNamed(scratch, "MAIL.IN", "mail.in");
  const std::string bytes = written ? readFile(*written) : std::string();
  const ImportReading reading = readImportFile(std::string_view(bytes).substr(std::min(before, bytes.size())));
  std::size_t whole = 0;
  for (const CheckedMessage& message : reading.messages) whole += message.verdict == Verdict::StoredWhole ? 1 : 0;
  const std::string asked = "a request from " + request.call + " with the subject '" + request.subject +
                            "', run as the BBS runs it in a scratch directory (" + scratch.string() + anchoredNote +
                            ")";
  if (end.exited && end.status == 0 && !reading.messages.empty() && whole == reading.messages.size()) {
    report.ok(asked + ": answered with " + std::to_string(whole) + (whole == 1 ? " message" : " messages") +
              " that the BBS would store whole, " + describeReply(reading.messages.front()));
  } else {
    std::string why = end.exited ? "exit status " + std::to_string(end.status) : "killed by a signal";
    if (!end.standardError.empty()) why += ", '" + shown(firstLine(end.standardError)) + "'";
    const std::size_t count = reading.messages.size();
    why += ", " + std::to_string(count) + (count == 1 ? " message" : " messages") + " added to mail.in, " +
           std::to_string(whole) + " of " + (count == 1 ? "it" : "them") + " stored whole";
    for (const CheckedMessage& message : reading.messages) {
      if (message.verdict == Verdict::Discarded) why += "; one discarded: " + message.discardReason;
      if (message.verdict == Verdict::CutEarly) why += "; one cut short: " + message.cutReason;
      if (message.verdict == Verdict::StoredOtherwise) why += "; one stored otherwise: " + message.otherwiseReason;
    }
    report.fail(asked + ", is not answered: " + why);
  }

  // The path the BBS hands over: read there, never written; whatever the run
  // writes lands in the scratch directory. A request file the BBS left is
  // taken first: the trial then runs on a name the BBS really hands over.
  fs::path bbsRequest = trial.requestDir / kLastRequestName;
  bool present = false;
  for (char n = '1'; n <= '9' && !present; ++n) {
    std::string name = kFirstRequestName;
    name[name.size() - 4] = n;
    if (const auto found = entryNamed(trial.requestDir, upper(name), name);
        found && fs::is_regular_file(*found, error)) {
      bbsRequest = *found;
      present = true;
    }
  }
  const ServerEnd shape = launchServer(trial.program, scratch, bbsRequest.string());
  const std::string said = firstLine(shape.standardError);
  const auto saidCode = [&](const char* code) {
    return said.find(std::string("error ") + code + ":") != std::string::npos;
  };
  const std::string path = bbsRequest.string();
  const std::string size = " (" + std::to_string(path.size()) + " characters)";
  if (saidCode("64") || saidCode("68") || (saidCode("76") && present)) {
    report.fail("the request files the BBS writes, such as " + path + ", are refused by the server: '" + shown(said) +
                "'" + size);
  } else if (saidCode("76")) {
    report.note("no request file of the BBS in " + trial.requestDir.string() + " yet, and the server's answer to " +
                path + ", '" + shown(said) + "', cannot tell whether it takes the ones the BBS will write there" +
                size + ": check again once the BBS has served a request");
  } else {
    report.ok("the request files the BBS writes, such as " + path + ", are taken by the server" + size);
  }
  if (request.keep) {
    report.note("scratch directory kept: " + scratch.string());
  } else {
    fs::remove_all(scratch, error);
  }
}

}  // namespace zarpel::tool
