#include "tools/setup_check.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "tools/try_run.h"

namespace fs = std::filesystem;

namespace zarpel::tool {

namespace {

constexpr std::size_t kKeyCounts = 4;

// What ends a value that the BBS keeps and a reader may not see: "a blank",
// "a tab", "a CR (the file has DOS line ends)", or nothing.
std::string hiddenEnd(std::string_view value) {
  if (value.empty()) return {};
  switch (value.back()) {
    case ' ': return "a blank";
    case '\t': return "a tab";
    case '\r': return "a CR (the file has DOS line ends)";
    default: return {};
  }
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
// the server directory as the server takes it there: one drive C:, '\' or '/'.
std::optional<fs::path> serverDirectoryName(std::string_view name, const fs::path& serverDir) {
  std::string path = anchoredDirectory(name, dosDirectory(serverDir));
  if (path.size() >= 2 && path[1] == ':') {
    if (upper(path.substr(0, 1)) != "C") return std::nullopt;
    path.erase(0, 2);
  }
  std::replace(path.begin(), path.end(), '\\', '/');
  return caseBlind(fs::path(path).lexically_normal());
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

std::string where(const BbsConfig::Setting& setting, const char* key) {
  if (setting.line == 0) return key + std::string(" = ") + setting.value + " (" + setting.from + ")";
  return "line " + std::to_string(setting.line) + ": " + key + " = " + setting.value;
}

// A value shown with its ends, where an end the reader would not see matters.
std::string quoted(const BbsConfig::Setting& setting, const char* key) {
  if (setting.line == 0) return key + std::string(" = '") + shown(setting.value) + "' (" + setting.from + ")";
  return "line " + std::to_string(setting.line) + ": " + key + " = '" + shown(setting.value) + "'";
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

bool readable(const fs::path& file) {
  std::error_code error;
  return mayRead(file) && !fs::is_directory(file, error);
}

// The settings the BBS itself uses, where fbbgetconf is found and answers:
// one value a line, in the order asked.
bool askTheBbs(const fs::path& getconf, const fs::path& file, BbsConfig& config, Report& report) {
  const std::vector<std::string> keys = {"callsign", "data", "sdir", "import"};
  std::vector<std::string> args = {"-f", file.string()};
  args.insert(args.end(), keys.begin(), keys.end());
  const std::optional<std::string> output = outputOf(getconf, args);
  std::vector<std::string> lines;
  if (output) {
    std::istringstream in(*output);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
  }
  if (lines.size() != keys.size()) {
    report.note(getconf.string() + " -f " + file.string() + " gave no answer: the file is read as the BBS reads it");
    return false;
  }
  const std::string from = "from " + getconf.string();
  std::optional<BbsConfig::Setting>* settings[] = {&config.callsign, &config.data, &config.serverDir, &config.import};
  for (std::size_t k = 0; k < keys.size(); ++k) *settings[k] = BbsConfig::Setting{lines[k], 0, from};
  report.ok("the BBS's settings asked of " + getconf.string() + " -f " + file.string() + ", as the BBS reads them");
  return true;
}

// A key the file lacks takes the BBS's built-in default.
void takeDefaults(const fs::path& file, BbsConfig& config, Report& report) {
  const std::string prefix = installPrefixOf(file);
  const BbsDefaults defaults = bbsDefaults(prefix);
  const std::string other = prefix == "/usr" ? "/usr/local" : "/usr";
  const BbsDefaults others = bbsDefaults(other);
  const std::string from = "the BBS's built-in default";
  std::vector<std::string> taken;
  const auto fill = [&](std::optional<BbsConfig::Setting>& setting, const char* key, const std::string& value,
                        const std::string& otherValue) {
    if (setting) return;
    setting = BbsConfig::Setting{value, 0, from};
    taken.push_back(std::string(key) + " = " + value + " (" + otherValue + " under " + other + ")");
  };
  fill(config.serverDir, "sdir", defaults.serverDir, others.serverDir);
  fill(config.data, "data", defaults.data, others.data);
  fill(config.import, "import", defaults.import, others.import);
  if (taken.empty()) return;
  std::string text = "no fbbgetconf found (on the PATH, in /usr/sbin, /usr/local/sbin): for what " + file.string() +
                     " does not set, the built-in defaults of a BBS installed under " + prefix + " are assumed:";
  for (std::size_t i = 0; i < taken.size(); ++i) text += (i == 0 ? " " : "; ") + taken[i];
  report.note(text);
}

}  // namespace

BbsConfig readBbsConfig(std::string_view text) {
  BbsConfig config;
  std::size_t number = 0;
  while (!text.empty()) {
    const std::size_t lf = text.find('\n');
    const std::string_view raw = text.substr(0, lf);
    text = lf == std::string_view::npos ? std::string_view() : text.substr(lf + 1);
    ++number;
    const std::string_view line = trimmed(raw);
    if (line.empty() || line.front() == '#') continue;
    const std::size_t equals = raw.find('=');
    if (equals == std::string_view::npos) continue;
    const std::string key = upper(trimmed(raw.substr(0, equals)).substr(0, kKeyCounts));
    std::string_view value = raw.substr(equals + 1);
    value.remove_prefix(std::min(value.find_first_not_of(" \t"), value.size()));
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    const BbsConfig::Setting setting{std::string(value), number, {}};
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

BbsDefaults bbsDefaults(const std::string& prefix) {
  const std::string state = prefix == "/usr" ? "/var" : prefix + "/var";
  return {prefix, prefix + "/lib/fbb/server", state + "/ax25/fbb", state + "/ax25/fbb/mail/mail.in"};
}

std::string installPrefixOf(const fs::path& bbsConfigFile) {
  std::error_code error;
  const std::string path = fs::absolute(bbsConfigFile, error).lexically_normal().string();
  return path.rfind("/usr/local/", 0) == 0 ? "/usr/local" : "/usr";
}

fs::path defaultBbsConfigFile() {
  const std::vector<fs::path> places = {"/etc/ax25/fbb.conf", "/etc/ax25/fbb/fbb.conf", "/usr/local/etc/ax25/fbb.conf",
                                        "/usr/local/etc/ax25/fbb/fbb.conf"};
  for (const fs::path& place : places) {
    std::error_code error;
    if (fs::exists(place, error)) return place;
  }
  return places.front();
}

std::optional<fs::path> findFbbGetConf() {
  std::vector<fs::path> places;
  if (const char* path = std::getenv("PATH"); path != nullptr) {
    std::istringstream in(path);
    for (std::string dir; std::getline(in, dir, ':');) places.emplace_back(dir.empty() ? "." : dir);
  }
  for (const char* dir : {"/usr/sbin", "/usr/local/sbin", "/usr/bin", "/usr/local/bin"}) places.emplace_back(dir);
  for (const fs::path& dir : places) {
    const fs::path program = dir / "fbbgetconf";
    std::error_code error;
    if (fs::is_regular_file(program, error) && mayRun(program)) return program;
  }
  return std::nullopt;
}

bool checkSetup(const fs::path& bbsConfigFile, const CheckRequest& request, std::ostream& out) {
  Report report(out);
  if (!readable(bbsConfigFile)) {
    report.fail("cannot read the BBS's configuration file " + bbsConfigFile.string() +
                " (name it: zarpel-try --check FILE)");
    return report.close();
  }
  BbsConfig config = readBbsConfig(readFile(bbsConfigFile));
  report.ok("the BBS's configuration file " + bbsConfigFile.string());
  if (runsAsRoot()) {
    report.note(
        "checked as root, who may read and write nearly everything: the rights below hold for the BBS "
        "only if it runs as root too; else run the check as the BBS's user");
  }
  const std::optional<fs::path> getconf = findFbbGetConf();
  if (!getconf || !askTheBbs(*getconf, bbsConfigFile, config, report)) takeDefaults(bbsConfigFile, config, report);

  // The declaration.
  const BbsConfig::Server* server = zarpelServer(config);
  if (server == nullptr) {
    report.fail("no server line declares zarpel: add 'server = ZARPEL zarpel Route requests'");
    report.stop("the rest");
    return report.close();
  }
  std::string declared =
      "line " + std::to_string(server->line) + ": server " + server->declaredName + " " + server->program;
  for (const std::size_t earlier : server->overridden) {
    declared += " (line " + std::to_string(earlier) + " for the same name is overridden: the last line of a name wins)";
  }
  if (server->name.size() < kServerName) {
    report.fail(declared + ": the name has " + std::to_string(server->name.size()) +
                " characters; the server reads the user's callsign from the 13th character of 'SP NAME < CALL', "
                "right only for a name of six, such as ZARPEL");
  } else {
    report.ok(declared + ": a private message to " + server->name + " calls it");
  }
  if (server->program.empty()) {
    report.fail("the server line names no program");
    report.stop("the rest");
    return report.close();
  }

  // The server directory and the program in it. The BBS runs
  // 'cd SDIR ; ./PROGRAM REQUEST' through /bin/sh, which splits SDIR at blanks.
  const BbsConfig::Setting& sdir = *config.serverDir;
  const std::string sdirValue(trimmed(sdir.value));
  std::error_code error;
  if (sdirValue.find_first_of(" \t") != std::string::npos) {
    report.fail(quoted(sdir, "sdir") + ": holds a blank, and the BBS's 'cd " + sdir.value + " ; ./" + server->program +
                "' through /bin/sh splits the directory there");
    report.stop("the rest");
    return report.close();
  }
  if (!fs::is_directory(sdirValue, error)) {
    report.fail(where(sdir, "sdir") + ": not a directory");
    report.stop("the rest");
    return report.close();
  }
  if (const std::string end = hiddenEnd(sdir.value); !end.empty()) {
    report.note(quoted(sdir, "sdir") + " ends in " + end + ", which the BBS keeps; the shell that runs 'cd SDIR ; ./" +
                server->program + "' drops it");
  }
  const fs::path serverDir = fs::canonical(sdirValue, error);
  report.ok(where(sdir, "sdir") + ": the server directory, where the BBS runs its servers");
  const fs::path program = serverDir / server->program;
  std::string programName = program.string();
  if (fs::is_symlink(fs::symlink_status(program, error)))
    programName += " (a link to " + linkEnd(program).string() + ")";
  const bool runnable = fs::is_regular_file(program, error) && mayRun(program);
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
  std::vector<std::string> values;
  if (!cfg) {
    report.fail("no ZARPel.cfg in " + serverDir.string() +
                ": each request would get the notice 'Mal configurado ZarPel!' instead of an answer");
  } else if (!readable(*cfg)) {
    report.fail(cfg->string() + ": this user may not read it");
  } else {
    for (const auto& value : readServerConfig(readFile(*cfg)).values) values.push_back(value.text);
    if (values.size() < 3) {
      report.fail(cfg->string() + ": holds " + std::to_string(values.size()) +
                  " of its three values (the BBS's call, the directory of hroute.sys, the routes per part)");
    } else {
      report.ok(cfg->string() + ": call " + values[0] + ", hroute.sys in " + values[1] + ", " + values[2] +
                " routes per part");
    }
  }
  if (!config.callsign) {
    report.fail("no callsign line: the BBS's call cannot be compared with ZARPel.cfg's");
  } else if (!values.empty()) {
    checkCall(values[0], config.callsign->value, where(*config.callsign, "callsign"), report);
  }

  const BbsConfig::Setting& data = *config.data;
  std::optional<fs::path> dataDir;
  if (const std::string end = hiddenEnd(data.value); !end.empty() && !fs::is_directory(data.value, error)) {
    report.fail(quoted(data, "data") + " ends in " + end +
                ", which the BBS keeps: no such directory, so the BBS cannot write its requests");
  } else if (!fs::is_directory(data.value, error)) {
    report.fail(where(data, "data") + ": not a directory, where the BBS keeps hroute.sys and writes its requests");
  } else {
    dataDir = caseBlind(fs::canonical(data.value, error));
  }
  if (dataDir) {
    if (values.size() >= 2) {
      const auto named = serverDirectoryName(values[1], serverDir);
      if (!named) {
        report.fail("ZARPel.cfg names the directory '" + values[1] +
                    "' on a drive other than C:, the one drive the server has on this host");
      } else if (sameFile(*named, *dataDir)) {
        const std::string host = named->string() == values[1] ? "" : " (" + named->string() + ")";
        report.ok("ZARPel.cfg's directory " + values[1] + host + " is the BBS's data directory (" +
                  where(data, "data") + ")");
      } else {
        const std::string host = named->string() == values[1] ? "" : " (" + named->string() + ")";
        report.fail("ZARPel.cfg's directory " + values[1] + host + " is not the BBS's data directory (" +
                    where(data, "data") + "), where the BBS keeps its hroute.sys");
      }
    }
    const auto table = entryNamed(*dataDir, "HROUTE.SYS", "hroute.sys");
    if (!table) {
      report.fail("no hroute.sys in " + dataDir->string() +
                  ": the BBS writes it from the messages it receives; until then every request gets the notice");
    } else if (!readable(*table)) {
      report.fail(table->string() + ": this user may not read it");
    } else {
      report.ok(table->string() + ": readable");
    }
    if (!mayWrite(*dataDir)) {
      report.fail(dataDir->string() + ": this user may not write in it, where the BBS writes its requests");
    }
  }

  // The import file and the server directory's mail.in: the server appends
  // to the entry named mail.in in any case, and creates "mail.in" when there
  // is none, so the BBS must import that file by that name.
  const fs::path serverMail = serverDir / "mail.in";
  std::vector<fs::path> others;
  for (const fs::path& entry : entriesNamed(serverDir, "MAIL.IN")) {
    if (entry.filename() != "mail.in") others.push_back(entry);
  }
  const bool spelledOtherwise = !fs::exists(fs::symlink_status(serverMail, error)) && !others.empty();
  const fs::path lands = linkEnd(serverMail);
  std::string written = serverMail.string();
  if (lands != fs::weakly_canonical(serverMail, error)) written += " (a link to " + lands.string() + ")";
  const BbsConfig::Setting& import = *config.import;
  const fs::path importPath = import.value;
  const bool sameDirectory = sameFile(linkEnd(importPath.parent_path()), serverDir);
  if (const std::string end = hiddenEnd(import.value); !end.empty()) {
    report.fail(quoted(import, "import") + " ends in " + end + ", which the BBS keeps: it imports the file '" +
                shown(importPath.filename().string()) + "', never the server's " + written + "; remove the " +
                end.substr(2, end.find(' ', 2) - 2));
  } else if (fs::is_directory(importPath, error)) {
    report.fail(where(import, "import") + ": a directory, which the BBS cannot import; name " + written);
  } else if (linkEnd(importPath) == lands && spelledOtherwise) {
    report.fail(where(import, "import") + ": the file the server creates, but while " + others.front().string() +
                " is there the server appends to that one, which the BBS does not import; remove it");
  } else if (linkEnd(importPath) == lands) {
    report.ok(where(import, "import") + ": the file the server appends to, " + written);
  } else if (sameDirectory && upper(importPath.filename().string()) == "MAIL.IN") {
    report.fail(where(import, "import") +
                ": the server appends to an entry of that name in any case while one is "
                "there, but creates " +
                serverMail.string() +
                ", spelled so, when there is none: replies are lost "
                "whenever the BBS has just imported and deleted the file; spell it import = " +
                serverMail.string());
  } else {
    report.fail(where(import, "import") + ": the BBS imports that file, the server appends to " + written +
                "; point import there, or make " + serverMail.string() + " a link to the import file");
  }
  const fs::path landsIn = lands.parent_path();
  if (!mayWrite(landsIn)) {
    report.fail(landsIn.string() + ": this user may not write in it, so mail.in cannot be created there");
  } else if (fs::exists(lands, error) && !mayWrite(lands)) {
    report.fail(lands.string() + ": this user may not write it");
  } else {
    report.ok(landsIn.string() + ": this user may create and write mail.in there");
  }

  if (runnable && dataDir) {
    checkAnswer({program, serverDir, cfg, *dataDir}, request, report);
  } else {
    report.stop("answering a request");
  }
  return report.close();
}

}  // namespace zarpel::tool
