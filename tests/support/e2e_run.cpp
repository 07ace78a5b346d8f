/*
 * Runs the built server as a child process and keeps a directory on disk for it. runBinary
 * prepares the arguments and the environment, forks, reads both output pipes until they close, and
 * only then collects the exit status. Failed system calls become exceptions that carry the text of
 * errno.
 */
#include "support/e2e_run.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

namespace zarpel::testing {

namespace {

// Must be called right after the failed call, before anything else can change errno.
std::runtime_error failure(const std::string& what) {
  return std::runtime_error(what + ": " + std::error_code(errno, std::generic_category()).message());
}

// Does one read, which may block, so it is called only after poll reports the descriptor. End of
// file or a real error clears `open`; an interrupted read leaves it set, and the caller's loop
// comes back.
void drain(int fd, std::string& into, bool& open) {
  std::array<char, 4096> chunk{};
  const ssize_t got = ::read(fd, chunk.data(), chunk.size());
  if (got > 0) {
    into.append(chunk.data(), static_cast<std::size_t>(got));
  } else if (got == 0 || errno != EINTR) {
    open = false;
  }
}

}  // namespace

DiskBbs::DiskBbs() {
  // A short root: the server's DOS paths have a length limit.
  std::string name = "/tmp/zarpel-e2e-XXXXXX";
  // mkdtemp replaces the Xs in place, so name must be a writable string and holds the real path
  // afterwards.
  if (::mkdtemp(name.data()) == nullptr) throw failure("mkdtemp");
  root_ = name;
}

DiskBbs::~DiskBbs() {
  std::error_code ignored;
  std::filesystem::remove_all(root_, ignored);
}

std::string DiskBbs::path(std::string_view relative) const { return root_ + "/" + std::string(relative); }

void DiskBbs::write(std::string_view relative, std::string_view bytes) const {
  const std::filesystem::path file = path(relative);
  std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

void DiskBbs::makeDirectory(std::string_view relative) const { std::filesystem::create_directories(path(relative)); }

void DiskBbs::makeFifo(std::string_view relative) const {
  const std::filesystem::path fifo = path(relative);
  std::filesystem::create_directories(fifo.parent_path());
  if (::mkfifo(fifo.c_str(), 0644) != 0) throw failure("mkfifo");
}

std::optional<std::string> DiskBbs::read(std::string_view relative) const {
  std::ifstream in(path(relative), std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::optional<std::string> fakeTimeLibrary() {
  if (::access(ZARPEL_FAKETIME_LIBRARY, R_OK) == 0) return std::string(ZARPEL_FAKETIME_LIBRARY);
  return std::nullopt;
}

ProcessResult runBinary(const ServerRun& run) {
  // Everything the child needs is built before the fork: after it, only
  // async-signal-safe calls.
  std::vector<std::string> argStrings;
#ifdef ZARPEL_EMULATOR
  // The library is the emulator's; the guest is not to load it too.
  if (run.fakeTime) argStrings = {ZARPEL_EMULATOR, "-U", "LD_PRELOAD"};
#endif
  argStrings.push_back(run.program);
  argStrings.insert(argStrings.end(), run.args.begin(), run.args.end());
  // The environment starts from nothing, so that the host's time zone and locale cannot change the
  // output. Only the sanitizer options are taken over.
  std::vector<std::string> envStrings{"PATH=/usr/bin:/bin", "TZ=UTC", "LC_ALL=C"};
  if (const char* value = std::getenv("UBSAN_OPTIONS")) envStrings.push_back(std::string("UBSAN_OPTIONS=") + value);
  std::string asanOptions = std::getenv("ASAN_OPTIONS") != nullptr ? std::getenv("ASAN_OPTIONS") : "";
  if (run.fakeTime) {
    const std::optional<std::string> library = fakeTimeLibrary();
    if (!library) throw std::runtime_error("libfaketime is not installed");
    envStrings.push_back("LD_PRELOAD=" + *library);
    envStrings.push_back("FAKETIME=" + *run.fakeTime);
    // The stepping clock moves at each reading of the wall clock only: a
    // sanitizer's runtime reads the monotonic one as it starts.
    envStrings.push_back("FAKETIME_DONT_FAKE_MONOTONIC=1");
    // A sanitized build would refuse a library loaded ahead of its runtime.
    asanOptions += std::string(asanOptions.empty() ? "" : ":") + "verify_asan_link_order=0";
  }
  // Added last, because the fake clock may have extended the options: "a=1" becomes
  // "a=1:verify_asan_link_order=0".
  if (!asanOptions.empty()) envStrings.push_back("ASAN_OPTIONS=" + asanOptions);
  std::vector<char*> argv;
  // These pointers refer into argStrings, and those below into envStrings, so neither vector may
  // change from here until the exec. execve needs the null pointer at the end of each list.
  for (std::string& arg : argStrings) argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (std::string& var : envStrings) envp.push_back(var.data());
  envp.push_back(nullptr);

  int outPipe[2];
  int errPipe[2];
  // The flag closes the original pipe ends in the child at the exec. The copies that dup2 makes do
  // not inherit it, so descriptors 1 and 2 stay open.
  if (::pipe2(outPipe, O_CLOEXEC) != 0) throw failure("pipe");
  if (::pipe2(errPipe, O_CLOEXEC) != 0) throw failure("pipe");
  const pid_t child = ::fork();
  if (child < 0) throw failure("fork");
  if (child == 0) {
    const int devNull = ::open("/dev/null", O_RDONLY);
    // Status 126 means that the child could not be set up, 127 that the program could not be
    // started. _exit skips the exit handlers and stream buffers copied from the parent.
    if (devNull < 0 || ::dup2(devNull, 0) < 0 || ::dup2(outPipe[1], 1) < 0 || ::dup2(errPipe[1], 2) < 0) _exit(126);
    if (!run.cwd.empty() && ::chdir(run.cwd.c_str()) != 0) _exit(126);
    ::execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  ::close(outPipe[1]);
  ::close(errPipe[1]);

  ProcessResult result;
  bool outOpen = true;
  bool errOpen = true;
  // Both pipes are read in turn as data comes: draining one first could leave the child blocked on
  // the other once that is full. The loop ends only because the parent has closed its own write
  // ends above; otherwise end of file would not arrive.
  while (outOpen || errOpen) {
    // poll ignores a negative descriptor and reports no events for it, so a finished pipe is not
    // read again.
    pollfd fds[2] = {{outOpen ? outPipe[0] : -1, POLLIN, 0}, {errOpen ? errPipe[0] : -1, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      throw failure("poll");
    }
    // Tests for any event, not just POLLIN: a closed pipe may report only POLLHUP, and the read
    // that follows is what notices the end.
    if (fds[0].revents != 0) drain(outPipe[0], result.out, outOpen);
    if (fds[1].revents != 0) drain(errPipe[0], result.err, errOpen);
  }
  ::close(outPipe[0]);
  ::close(errPipe[0]);

  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) throw failure("waitpid");
  }
  // An exit with 1 gives 1, an end by signal 9 gives -9, so the two cannot be confused.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
  return result;
}

}  // namespace zarpel::testing
