#pragma once

// What the setup checks of both hosts share: the report, ZARPel.cfg as the
// server reads it, the verdict on its call, and the trial answer in a
// scratch directory.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace zarpel::tool {

// The BBS takes a server's name to its first six characters.
inline constexpr std::size_t kServerName = 6;

// `text` without the blanks, tabs and CRs around it.
std::string_view trimmed(std::string_view text);
// The words of `text`, split at white space.
std::vector<std::string> words(std::string_view text);

struct CheckRequest {
  std::string call = "QQ4ABC";
  std::string subject = "ARG";
  bool keep = false;
};

// One line per point, "ok", "FAIL" or "note" first.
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
    out_ << "      (" << what << " cannot be checked)\n";
    return false;
  }
  // The closing line; true when no point failed.
  bool close();
  std::ostream& out() { return out_; }

 private:
  std::ostream& out_;
  int failures_ = 0;
};

// The three values of ZARPel.cfg as the server's field reader takes them
// (a comma or a line end ends a value, blanks around it go, double quotes
// keep what they hold, the end-of-file mark ends the file), each with where
// its bytes stand in the file.
struct ServerConfigFile {
  struct Value {
    std::string text;
    std::size_t at = 0;  // its bytes in the file: [at, at + size)
    std::size_t size = 0;
  };
  std::string bytes;
  std::vector<Value> values;
};
ServerConfigFile readServerConfig(std::string bytes);

// The directory name as the server builds it in `serverDir` (the server's
// current directory, in the DOS form the server sees: "C:\srv\bbs" on
// Linux): a name relative to the current directory gets it in front; a name
// from a root, or on another drive, stays.
std::string anchoredDirectory(std::string_view name, std::string_view serverDir);
// The server's current directory `dir` as the server names it.
std::string dosDirectory(const std::filesystem::path& dir);

// ZARPel.cfg's bytes with a relative table directory anchored in
// `serverDir`, so that the server, run elsewhere, reads the table it would
// read there; the other bytes stay.
std::string anchoredConfig(const ServerConfigFile& config, const std::filesystem::path& serverDir);

// The verdict on ZARPel.cfg's call against the BBS's own (`bbsCall`, with
// where it was read, or nothing when the BBS's configuration does not say).
void checkCall(const std::string& configured, const std::optional<std::string>& bbsCall, const std::string& bbsWhere,
               Report& report);

// Where the BBS runs the server and what it hands over.
struct Trial {
  std::filesystem::path program;
  std::filesystem::path serverDir;              // the server's current directory under the BBS
  std::optional<std::filesystem::path> config;  // ZARPel.cfg there
  std::filesystem::path requestDir;             // where the BBS writes its request files
};

// Runs the server as the BBS would on a request, in a scratch directory that
// holds ZARPel.cfg (its table directory anchored in the server directory)
// and a copy of the server directory's mail.in, and reads what the run added
// as the BBS would; then runs it on a request file of the BBS in
// `requestDir` (one the BBS left there, else the name it would write last),
// to see that the server's name rules take that path. Nothing is written in
// the real directories.
void checkAnswer(const Trial& trial, const CheckRequest& request, Report& report);

std::string firstLine(const std::string& text);

}  // namespace zarpel::tool
