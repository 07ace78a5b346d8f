// What zarpel-try needs of a POSIX host.

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "tools/try_run.h"

namespace fs = std::filesystem;

namespace zarpel::tool {

namespace {

std::string drained(int fd) {
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got > 0) {
      text.append(buffer, static_cast<std::size_t>(got));
    } else if (got == 0 || errno != EINTR) {
      break;
    }
  }
  close(fd);
  return text;
}

int waitFor(pid_t child) {
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

}  // namespace

fs::path selfPath(const char* argv0) {
  std::error_code error;
  fs::path self = fs::read_symlink("/proc/self/exe", error);
  return error ? fs::absolute(argv0) : self;
}

// A base name of at most eight characters and no point.
fs::path makeScratch() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/zpXXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) fail("cannot make a scratch directory: " + std::string(std::strerror(errno)));
  return pattern;
}

ServerEnd launchServer(const fs::path& server, const fs::path& dir, const std::string& request) {
  int out[2];
  int err[2];
  if (pipe(out) != 0 || pipe(err) != 0) fail("cannot make a pipe: " + std::string(std::strerror(errno)));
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
  close(out[1]);
  close(err[1]);
  ServerEnd end;
  end.standardError = drained(err[0]);
  const int status = waitFor(child);
  end.exited = WIFEXITED(status);
  end.status = end.exited ? WEXITSTATUS(status) : WTERMSIG(status);
  return end;
}

std::optional<std::string> outputOf(const fs::path& program, const std::vector<std::string>& args) {
  int out[2];
  if (pipe(out) != 0) return std::nullopt;
  const pid_t child = fork();
  if (child < 0) {
    close(out[0]);
    close(out[1]);
    return std::nullopt;
  }
  if (child == 0) {
    const int in = open("/dev/null", O_RDONLY);
    if (in < 0 || dup2(in, 0) < 0 || dup2(out[1], 1) < 0) _exit(127);
    close(out[0]);
    close(out[1]);
    std::vector<char*> argv;
    std::string name = program.string();
    argv.push_back(name.data());
    std::vector<std::string> copies = args;
    for (std::string& arg : copies) argv.push_back(arg.data());
    argv.push_back(nullptr);
    execv(name.c_str(), argv.data());
    _exit(127);
  }
  close(out[1]);
  std::string text = drained(out[0]);
  const int status = waitFor(child);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return text;
}

bool mayRead(const fs::path& path) { return access(path.c_str(), R_OK) == 0; }
bool mayWrite(const fs::path& path) {
  std::error_code error;
  return access(path.c_str(), fs::is_directory(path, error) ? W_OK | X_OK : W_OK) == 0;
}
bool mayRun(const fs::path& path) { return access(path.c_str(), X_OK) == 0; }
bool runsAsRoot() { return geteuid() == 0; }

}  // namespace zarpel::tool
