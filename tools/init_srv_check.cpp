#include "tools/init_srv_check.h"

#include <cstdlib>
#include <sstream>

#include "tools/try_run.h"

namespace fs = std::filesystem;

namespace zarpel::tool {

namespace {

bool present(const fs::path& path) {
  std::error_code error;
  return fs::exists(path, error);
}

bool isDirectory(const fs::path& path) {
  std::error_code error;
  return fs::is_directory(path, error);
}

// A name of INIT.SRV as the BBS takes it: from the root of the drive the BBS
// runs on when it names none, from `base` when relative.
fs::path hostPath(const std::string& name, const fs::path& base) {
  const fs::path path(name);
  if (path.has_root_name() && path.has_root_directory()) return path;
  if (path.has_root_directory()) return base.root_name() / path;
  return base / path;
}

// Where the BBS finds a program named without a folder: the folder of
// INIT.SRV, its working directory, then the PATH; ".EXE" added to a name
// without an extension.
std::optional<fs::path> findProgram(const std::string& program, const std::vector<fs::path>& folders) {
  std::vector<std::string> names = {program};
  if (!fs::path(program).has_extension()) names.push_back(program + ".EXE");
  if (fs::path(program).has_root_directory()) {
    for (const std::string& name : names) {
      if (present(name) && !isDirectory(name)) return fs::path(name);
    }
    return std::nullopt;
  }
  std::vector<fs::path> places = folders;
  if (const char* path = std::getenv("PATH"); path != nullptr) {
    std::istringstream in(path);
    for (std::string dir; std::getline(in, dir, ';');) {
      if (!dir.empty()) places.emplace_back(dir);
    }
  }
  for (const fs::path& place : places) {
    for (const std::string& name : names) {
      if (const auto found = entryNamed(place, upper(name)); found && !isDirectory(*found)) return found;
    }
  }
  return std::nullopt;
}

std::string lineOf(std::size_t line) { return "INIT.SRV line " + std::to_string(line); }

}  // namespace

InitSrv readInitSrv(std::string_view text) {
  InitSrv init;
  std::size_t number = 0;
  std::size_t lastComment = 0;
  bool importNext = false;
  std::vector<std::pair<std::size_t, std::string>> values;
  while (!text.empty()) {
    const std::size_t lf = text.find('\n');
    const std::string_view line = trimmed(text.substr(0, lf));
    text = lf == std::string_view::npos ? std::string_view() : text.substr(lf + 1);
    ++number;
    if (!line.empty() && line.front() == '#') {
      lastComment = number;
      if (upper(line).find("IMPORT-FILE") != std::string::npos) importNext = true;
      continue;
    }
    if (line.empty()) continue;
    values.emplace_back(number, std::string(line));
    if (importNext) {
      init.import = std::string(line);
      init.importLine = number;
      importNext = false;
    }
  }
  for (const auto& [line, value] : values) {
    if (line < lastComment) continue;
    const std::vector<std::string> parts = words(value);
    init.servers.push_back({upper(parts[0]).substr(0, kServerName), parts[0], parts.size() > 1 ? parts[1] : "", line});
  }
  return init;
}

fs::path defaultInitSrv() {
  const std::vector<fs::path> places = {"C:\\FBB\\SYSTEM\\INIT.SRV", "C:\\FBB\\INIT.SRV"};
  for (const fs::path& place : places) {
    if (present(place)) return place;
  }
  return places.front();
}

bool checkWindowsSetup(const fs::path& initSrvPath, const CheckRequest& request, std::ostream& out) {
  Report report(out);
  std::error_code error;
  if (!present(initSrvPath) || isDirectory(initSrvPath)) {
    report.fail("cannot read the BBS's INIT.SRV at " + initSrvPath.string() +
                " (name it: zarpel-try.exe --check C:\\FBB\\SYSTEM\\INIT.SRV)");
    return report.close();
  }
  const fs::path initSrv = fs::absolute(initSrvPath, error);
  const InitSrv init = readInitSrv(readFile(initSrv));
  report.ok("the BBS's INIT.SRV " + initSrv.string());

  // The import file names the BBS's working directory: the server writes
  // MAIL.IN in the directory it runs in, which is the BBS's.
  fs::path import;
  if (init.import.empty()) {
    import = hostPath(kDefaultWindowsImport, initSrv);
    report.note(
        "INIT.SRV gives no import file (the line after '# Path and filename for import-file'): the BBS's "
        "default " +
        std::string(kDefaultWindowsImport) + ", " + import.string());
  } else {
    import = hostPath(init.import, initSrv.parent_path());
  }
  const std::string importAt = init.importLine == 0 ? "the default import file " + import.string()
                                                    : lineOf(init.importLine) + ": import file " + init.import;
  const fs::path workDir = import.parent_path();
  if (isDirectory(import)) {
    report.fail(importAt + ": a folder, which the BBS cannot import; name " + (import / "MAIL.IN").string());
    report.stop("the rest");
    return report.close();
  }
  if (!isDirectory(workDir)) {
    report.fail(importAt + ": there is no folder " + workDir.string());
    report.stop("the rest");
    return report.close();
  }
  if (upper(import.filename().string()) != "MAIL.IN") {
    report.fail(importAt + ": the server appends only to MAIL.IN in the folder it runs in; name " +
                (workDir / "MAIL.IN").string() + " (the BBS's own working folder)");
  } else {
    report.ok(importAt + ": the MAIL.IN the server writes when the BBS runs in " + workDir.string() +
              " (start the BBS there: the server runs in the BBS's working folder)");
  }

  // The declaration and the program.
  const InitSrv::Server* server = nullptr;
  for (const InitSrv::Server& each : init.servers) {
    if (each.name == "ZARPEL") server = &each;
  }
  if (server == nullptr) {
    report.fail(
        "no line of the list of servers at the end of INIT.SRV declares ZARPEL: add 'ZARPEL ZARPEL Route "
        "requests' after its last comment line");
    report.stop("the rest");
    return report.close();
  }
  const std::string declared = lineOf(server->line) + ": " + server->declaredName + " " + server->program;
  if (server->program.empty() || server->program.find_first_not_of('*') == std::string::npos) {
    report.fail(declared + ": names no program of its own");
    report.stop("the rest");
    return report.close();
  }
  if (server->declaredName.size() != kServerName) {
    report.fail(declared + ": the name has " + std::to_string(server->declaredName.size()) +
                " characters; the server reads the user's callsign from the 13th character of 'SP NAME < CALL', "
                "right only for a name of six, such as ZARPEL");
  } else {
    report.ok(declared + ": a private message to ZARPEL calls it");
  }
  const std::optional<fs::path> program = findProgram(server->program, {initSrv.parent_path(), workDir});
  if (!program) {
    report.fail(server->program + ": not found in " + initSrv.parent_path().string() + ", " + workDir.string() +
                " or on the PATH; put zarpel.exe in " + initSrv.parent_path().string());
  } else {
    report.ok(server->program + ": the BBS starts " + program->string());
  }

  // ZARPel.cfg and the table, in the working folder.
  const auto cfg = entryNamed(workDir, "ZARPEL.CFG", "ZARPel.cfg");
  std::vector<std::string> values;
  if (!cfg) {
    report.fail("no ZARPel.cfg in " + workDir.string() +
                ": each request would get the notice 'Mal configurado ZarPel!' instead of an answer");
  } else {
    for (const auto& value : readServerConfig(readFile(*cfg)).values) values.push_back(value.text);
    if (values.size() < 3) {
      report.fail(cfg->string() + ": holds " + std::to_string(values.size()) +
                  " of its three values (the BBS's call, the folder of HROUTE.SYS, the routes per part)");
    } else {
      report.ok(cfg->string() + ": call " + values[0] + ", HROUTE.SYS in " + values[1] + ", " + values[2] +
                " routes per part");
    }
  }
  if (!values.empty()) checkCall(values[0], std::nullopt, {}, report);
  if (values.size() >= 2) {
    const fs::path tableDir = anchoredDirectory(values[1], dosDirectory(workDir));
    const auto table = isDirectory(tableDir) ? entryNamed(tableDir, "HROUTE.SYS") : std::nullopt;
    if (!isDirectory(tableDir)) {
      report.fail("ZARPel.cfg's folder " + values[1] + " (" + tableDir.string() + "): there is no such folder");
    } else if (!table) {
      report.fail("no HROUTE.SYS in " + tableDir.string() +
                  ": the BBS writes it from the messages it receives; until then every request gets the notice");
    } else {
      report.ok(table->string() + ": the route table");
    }
  }
  if (const auto mail = entryNamed(workDir, "MAIL.IN"); mail && isDirectory(*mail)) {
    report.fail(mail->string() + ": a folder, where the server must write the file MAIL.IN");
  } else if (!mayWrite(workDir)) {
    report.fail(workDir.string() + ": read-only, so MAIL.IN cannot be written there");
  } else {
    report.ok(mail ? mail->string() + ": the server appends to it"
                   : workDir.string() + ": the server creates mail.in there");
  }

  if (program) {
    checkAnswer({*program, workDir, cfg, workDir}, request, report);
  } else {
    report.stop("answering a request");
  }
  return report.close();
}

}  // namespace zarpel::tool
