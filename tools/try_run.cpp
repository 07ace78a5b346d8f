/*
 * Supplies the file and process helpers for trying out the server. A trial makes a scratch
 * directory, fills it with copyTree, writes a request into it and hands both to runServer, which
 * returns the child's wait status and standard error. Where a scratch directory, a written file or
 * a pipe cannot be had, fail ends the whole process, so callers have no error to test; entryNamed
 * instead reports absence by an empty optional.
 */
#include "tools/try_run.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <vector>

namespace fs = std::filesystem;

namespace zarpel::tool {

void fail(const std::string& text) {
  std::cerr << "zarpel-try: " << text << "\n";
  std::exit(kUsageStatus);
}

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  // Flushing pushes buffered bytes out now, so a full disk shows here; a failed open leaves the
  // stream in a failed state and is caught by the same test.
  if (!out.flush()) fail("cannot write " + path.string());
}

std::optional<fs::path> entryNamed(const fs::path& dir, std::string_view upperName, std::string_view spelled) {
  std::error_code error;
  // The exact spelling wins, and symlink_status lets a dangling link count as present. Otherwise
  // upperName must already be in capitals to match. Directory order is not fixed, so the smallest
  // path is returned to make the choice repeatable: MAIL.IN before Mail.in.
  if (!spelled.empty() && fs::exists(fs::symlink_status(dir / spelled, error))) return dir / spelled;
  std::vector<fs::path> found;
  for (fs::directory_iterator it(dir, error); !error && it != fs::directory_iterator(); it.increment(error)) {
    std::string name = it->path().filename().string();
    for (char& c : name) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    if (name == upperName) found.push_back(it->path());
  }
  if (found.empty()) return std::nullopt;
  return *std::min_element(found.begin(), found.end());
}

void copyTree(const fs::path& from, const fs::path& to) {
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(from, fs::directory_options::follow_directory_symlink, error);
       !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    const fs::path target = to / it->path().lexically_relative(from);
    std::error_code kind;
    // Both tests follow links, so a linked mail.in arrives as a file of its own and appending to
    // the copy does not reach the link's target. A dangling link is neither kind and is passed
    // over.
    if (it->is_directory(kind)) {
      fs::create_directories(target, error);
    } else if (it->is_regular_file(kind)) {
      fs::copy_file(it->path(), target, fs::copy_options::overwrite_existing, error);
    }
  }
  if (error) fail("cannot copy " + from.string() + " to " + to.string() + ": " + error.message());
}

// A base name of at most eight characters and no point.
fs::path makeScratch() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/zpXXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) fail("cannot make a scratch directory: " + std::string(std::strerror(errno)));
  return pattern;
}

std::string requestText(std::string_view call, std::string_view subject) {
  return "SP ZARPEL < " + std::string(call) + "\n" + std::string(subject.substr(0, kSubjectKept)) +
         "\nHola, que rutas conocen?\r\n\n/EX\n";
}

ServerEnd runServer(const fs::path& server, const fs::path& dir, const std::string& request) {
  int out[2];
  int err[2];
  if (pipe(out) != 0 || pipe(err) != 0) fail("cannot make a pipe: " + std::string(std::strerror(errno)));
  // Nobody reads the server's standard output. With SIGPIPE ignored in the child, which lasts
  // through execl, a write there fails with an error instead of killing the server.
  close(out[0]);
  const pid_t child = fork();
  if (child < 0) fail("cannot start the server: " + std::string(std::strerror(errno)));
  if (child == 0) {
    const int in = open("/dev/null", O_RDONLY);
    if (in < 0 || chdir(dir.c_str()) != 0 || dup2(in, 0) < 0 || dup2(out[1], 1) < 0 || dup2(err[1], 2) < 0) {
      _exit(127);
    }
    close(in);
    close(out[1]);
    close(err[0]);
    close(err[1]);
    signal(SIGINT, SIG_IGN);
    signal(SIGPIPE, SIG_IGN);
    execl(server.c_str(), server.c_str(), request.c_str(), static_cast<char*>(nullptr));
    const std::string text = "zarpel-try: cannot run " + server.string() + ": " + std::strerror(errno) + "\n";
    if (write(2, text.data(), text.size()) < 0) _exit(127);
    _exit(127);
  }
  // The parent must give up its write ends, or the read below would never see the end of the
  // child's output. Standard error is drained before waitpid, since a child blocked on a full pipe
  // would never exit.
  close(out[1]);
  close(err[1]);
  ServerEnd end;
  char buffer[4096];
  for (;;) {
    const ssize_t got = read(err[0], buffer, sizeof buffer);
    if (got > 0) {
      end.standardError.append(buffer, static_cast<std::size_t>(got));
    } else if (got == 0 || errno != EINTR) {
      break;
    }
  }
  close(err[0]);
  while (waitpid(child, &end.waitStatus, 0) < 0 && errno == EINTR) {
  }
  return end;
}

std::string shown(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char c : text) {
    // Made unsigned first, because a plain char may be negative and would then give a wrong index
    // into kHex. Byte 0x1A comes out as <1A>, and a LF as <0A>.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\r') {
      out += "<CR>";
    } else if (c == '\t') {
      out += "<TAB>";
    } else if (byte < 32 || byte >= 127) {
      out += '<';
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
      out += '>';
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace zarpel::tool
