#include "support/posix/server_process.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace zarpel::testing {

namespace {

std::runtime_error failure(const std::string& what) {
  return std::runtime_error(what + ": " + std::error_code(errno, std::generic_category()).message());
}

}  // namespace

void makeFifo(const std::string& path) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  if (::mkfifo(path.c_str(), 0644) != 0) throw failure("mkfifo");
}

std::optional<std::string> fakeTimeLibrary() {
  if (::access(ZARPEL_FAKETIME_LIBRARY, R_OK) == 0) return std::string(ZARPEL_FAKETIME_LIBRARY);
  return std::nullopt;
}

ProcessResult runBinary(const ServerRun& run) {
  live::Launch launch;
  launch.args = run.args;
  launch.cwd = run.cwd;
  launch.fakeTime = run.fakeTime;
  launch.program = run.program;
  launch.path = run.path;
  live::Server server(launch);
  // Far past any run of a test; a run still going then is a fault.
  const std::optional<int> status = server.waitForExit(live::milliseconds(120000));
  if (!status) throw std::runtime_error(run.program + " was still running after two minutes");
  return ProcessResult{*status, server.out(), server.err()};
}

namespace live {

namespace {

using Clock = std::chrono::steady_clock;

// An empty /dev in a mount namespace of the calling process's own; false
// where it cannot be had. Async-signal-safe.
bool hideTheNullDevice() {
  return ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
         ::mount("none", "/dev", "tmpfs", 0, nullptr) == 0;
}

// Runs `argv` to its end with every standard stream on /dev/null; its exit
// status, or -1.
int quietly(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    const int null = ::open("/dev/null", O_RDWR);
    for (int fd = 0; fd <= 2; ++fd) ::dup2(null, fd);
    ::execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

bool canHideTheNullDevice() {
  const pid_t child = ::fork();
  if (child < 0) return false;
  if (child == 0) _exit(hideTheNullDevice() && ::access("/dev/null", F_OK) != 0 ? 0 : 1);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::optional<Launch> traced(Launch launch, const std::vector<std::string>& injections) {
  static const bool canTrace = !kUnderEmulator && ::access("/usr/bin/strace", X_OK) == 0 &&
                               quietly({"/usr/bin/strace", "-o", "/dev/null", "/bin/true"}) == 0;
  if (!canTrace) return std::nullopt;
  std::vector<std::string> args{"-f", "-o", "/dev/null"};
  for (const std::string& injection : injections) {
    args.push_back("-e");
    args.push_back("inject=" + injection);
  }
  args.push_back(launch.program);
  args.insert(args.end(), launch.args.begin(), launch.args.end());
  launch.args = std::move(args);
  launch.program = "/usr/bin/strace";
  launch.underTracer = true;
  return launch;
}

SmallDisk::SmallDisk(std::size_t bytes) {
  char pattern[] = "/tmp/zarpel-disk-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) return;
  const std::string size = "size=" + std::to_string(bytes);
  if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
      ::mount("none", pattern, "tmpfs", 0, size.c_str()) != 0) {
    ::rmdir(pattern);
    return;
  }
  root_ = pattern;
}

SmallDisk::~SmallDisk() {
  if (root_.empty()) return;
  ::umount2(root_.c_str(), MNT_DETACH);
  ::rmdir(root_.c_str());
}

void SmallDisk::fillUntil(std::size_t left) const {
  struct statvfs disk {};
  if (::statvfs(root_.c_str(), &disk) != 0) throw failure("statvfs");
  const std::size_t free = static_cast<std::size_t>(disk.f_bavail) * disk.f_frsize;
  if (free <= left) return;
  std::ofstream(path("filler"), std::ios::binary) << std::string(free - left, 'f');
}

namespace {

void closeFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// Writes into a pipe until it takes no more; the pipe stays blocking.
void fill(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  const std::string block(4096, 'x');
  while (::write(fd, block.data(), block.size()) > 0) {
  }
  // The last bytes a page would not take.
  while (::write(fd, block.data(), 1) > 0) {
  }
  ::fcntl(fd, F_SETFL, flags);
}

// Reads what is there; false once the other side is gone (a terminal's
// master reads EIO when the server has ended).
bool drainOnce(int fd, std::string& into) {
  std::array<char, 4096> chunk{};
  const ssize_t got = ::read(fd, chunk.data(), chunk.size());
  if (got > 0) {
    into.append(chunk.data(), static_cast<std::size_t>(got));
    return true;
  }
  return got < 0 && errno == EINTR;
}

// libfaketime keeps a shared-memory segment and a semaphore named after the
// process id, and does not fake the clock of a process that finds them there
// already: they stay behind a process that was killed, and process ids come
// round again, so a test would now and then see the real clock. The child
// removes any it would inherit by its id. Async-signal-safe: no formatting.
void removeStaleFakeTimeSegments() {
  char digits[24];
  char* start = digits + sizeof digits;
  *--start = '\0';
  auto pid = static_cast<unsigned long>(::getpid());
  do {
    *--start = static_cast<char>('0' + pid % 10);
    pid /= 10;
  } while (pid != 0);
  for (const char* prefix : {"/dev/shm/faketime_shm_", "/dev/shm/sem.faketime_sem_"}) {
    char path[64];
    std::size_t length = 0;
    for (const char* from : {prefix, static_cast<const char*>(start)}) {
      while (*from != '\0') path[length++] = *from++;
    }
    path[length] = '\0';
    ::unlink(path);
  }
}

// In the child, between fork and exec: async-signal-safe calls only.
[[noreturn]] void becomeServer(char** argv, char** envp, const char* cwd, bool ignoreSigint, long long fileSizeLimit,
                               bool fakeTime, bool noNullDevice) {
  if (noNullDevice && !hideTheNullDevice()) _exit(125);
  if (fakeTime) removeStaleFakeTimeSegments();
  if (fileSizeLimit >= 0) {
    const rlimit limit{static_cast<rlim_t>(fileSizeLimit), static_cast<rlim_t>(fileSizeLimit)};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
  }
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  for (int number : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
    action.sa_handler = number == SIGINT && ignoreSigint ? SIG_IGN : SIG_DFL;
    ::sigaction(number, &action, nullptr);
  }
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  if (cwd[0] != '\0' && ::chdir(cwd) != 0) _exit(126);
  ::execve(argv[0], argv, envp);
  _exit(127);
}

}  // namespace

Server::Server(const Launch& launch) {
  // Everything the child needs is made before the fork.
  std::vector<std::string> argStrings;
#ifdef ZARPEL_EMULATOR
  // The library is the emulator's; the guest is not to load it too.
  if (launch.fakeTime) argStrings = {ZARPEL_EMULATOR, "-U", "LD_PRELOAD"};
#endif
  argStrings.push_back(launch.program);
  argStrings.insert(argStrings.end(), launch.args.begin(), launch.args.end());
  std::vector<std::string> envStrings{"PATH=" + launch.path, "TZ=UTC", "LC_ALL=C"};
  if (const char* value = std::getenv("UBSAN_OPTIONS")) envStrings.push_back(std::string("UBSAN_OPTIONS=") + value);
  std::string asanOptions = std::getenv("ASAN_OPTIONS") != nullptr ? std::getenv("ASAN_OPTIONS") : "";
  if (launch.fakeTime) {
    const std::optional<std::string> library = fakeTimeLibrary();
    if (!library) throw std::runtime_error("libfaketime is not installed");
    envStrings.push_back("LD_PRELOAD=" + *library);
    envStrings.push_back("FAKETIME=" + *launch.fakeTime);
    // The stepping clock moves at each reading of the wall clock only: a
    // sanitizer's runtime reads the monotonic one as it starts.
    envStrings.push_back("FAKETIME_DONT_FAKE_MONOTONIC=1");
    // A sanitized build would refuse a library loaded ahead of its runtime.
    asanOptions += std::string(asanOptions.empty() ? "" : ":") + "verify_asan_link_order=0";
  }
  // LeakSanitizer cannot work under ptrace, and would fail the run.
  if (launch.underTracer && !asanOptions.empty()) asanOptions += ":detect_leaks=0";
  if (!asanOptions.empty()) envStrings.push_back("ASAN_OPTIONS=" + asanOptions);
  std::vector<char*> argv;
  for (std::string& arg : argStrings) argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (std::string& var : envStrings) envp.push_back(var.data());
  envp.push_back(nullptr);

  int errPipe[2];
  if (::pipe2(errPipe, O_CLOEXEC) != 0) throw failure("pipe");
  int outPipe[2] = {-1, -1};
  if (launch.out != End::Terminal && ::pipe2(outPipe, O_CLOEXEC) != 0) throw failure("pipe");
  // Closed before the fork, so that no write of the server ever finds a reader.
  if (launch.out == End::ClosedPipe) closeFd(outPipe[0]);
  if (launch.out == End::FullPipe) fill(outPipe[1]);
  int inPipe[2] = {-1, -1};
  if (launch.in == End::Pipe && ::pipe2(inPipe, O_CLOEXEC) != 0) throw failure("pipe");
  const int devNull = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (devNull < 0) throw failure("open /dev/null");

  const bool terminal = launch.in == End::Terminal || launch.out == End::Terminal;
  pid_t child = -1;
  if (terminal) {
    child = ::forkpty(&master_, nullptr, nullptr, nullptr);
  } else {
    child = ::fork();
  }
  if (child < 0) throw failure("fork");
  if (child == 0) {
    if (terminal) {
      // The bytes as the server writes them: no CR put before each LF.
      termios mode{};
      if (::tcgetattr(0, &mode) == 0) {
        mode.c_oflag &= ~static_cast<tcflag_t>(OPOST);
        ::tcsetattr(0, TCSANOW, &mode);
      }
    }
    if (launch.in == End::DevNull && ::dup2(devNull, 0) < 0) _exit(126);
    if (launch.in == End::Pipe && ::dup2(inPipe[0], 0) < 0) _exit(126);
    if (launch.in == End::Closed) ::close(0);
    if (launch.out == End::Closed) {
      ::close(1);
    } else if (launch.out != End::Terminal && ::dup2(outPipe[1], 1) < 0) {
      _exit(126);
    }
    if (launch.err == End::Closed) {
      ::close(2);
    } else if (::dup2(errPipe[1], 2) < 0) {
      _exit(126);
    }
    becomeServer(argv.data(), envp.data(), launch.cwd.c_str(), launch.ignoreSigint, launch.fileSizeLimit,
                 launch.fakeTime.has_value(), launch.noNullDevice);
  }
  pid_ = child;
  ::close(devNull);
  ::close(errPipe[1]);
  errFd_ = errPipe[0];
  closeFd(outPipe[1]);
  outFd_ = launch.out == End::Terminal ? master_ : outPipe[0];
  if (launch.out == End::FullPipe || launch.out == End::Closed) {
    outHeld_ = outFd_;
    outFd_ = -1;
  }
  closeFd(inPipe[0]);
  inHeld_ = inPipe[1];
}

Server::~Server() {
  if (!reaped_) {
    ::kill(pid_, SIGKILL);
    reap(true);
  }
  if (outFd_ != master_) closeFd(outFd_);
  closeFd(master_);
  closeFd(errFd_);
  closeFd(inHeld_);
  closeFd(outHeld_);
}

void Server::signal(int number) const { ::kill(pid_, number); }

void Server::type(std::string_view keys) const {
  if (master_ < 0) throw std::logic_error("the server has no terminal");
  if (::write(master_, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) throw failure("type");
}

void Server::collect(milliseconds period) {
  const auto deadline = Clock::now() + period;
  for (;;) {
    const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
    pollfd fds[2] = {{outFd_, POLLIN, 0}, {errFd_, POLLIN, 0}};
    if (outFd_ < 0 && errFd_ < 0) {
      if (left > 0) std::this_thread::sleep_for(milliseconds(left));
      return;
    }
    const int ready = ::poll(fds, 2, static_cast<int>(std::max<long long>(left, 0)));
    if (ready < 0 && errno != EINTR) throw failure("poll");
    if (ready > 0) {
      if (fds[0].revents != 0 && !drainOnce(outFd_, out_)) {
        if (outFd_ != master_) ::close(outFd_);
        outFd_ = -1;
      }
      if (fds[1].revents != 0 && !drainOnce(errFd_, err_)) closeFd(errFd_);
    }
    if (left <= 0) return;
  }
}

bool Server::reap(bool block) {
  if (reaped_) return true;
  int status = 0;
  pid_t done = -1;
  do {
    done = ::waitpid(pid_, &status, block ? 0 : WNOHANG);
  } while (done < 0 && errno == EINTR);
  if (done != pid_) return false;
  reaped_ = true;
  status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
  return true;
}

bool Server::waitForOutput(std::string_view text, milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (out_.find(text) == std::string::npos) {
    if (Clock::now() >= deadline) return false;
    collect(milliseconds(10));
  }
  return true;
}

bool Server::stillRunningAfter(milliseconds period) {
  const auto deadline = Clock::now() + period;
  while (Clock::now() < deadline) {
    if (reap(false)) return false;
    collect(milliseconds(10));
  }
  return !reap(false);
}

std::optional<int> Server::waitForExit(milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (!reap(false)) {
    if (Clock::now() >= deadline) {
      ::kill(pid_, SIGKILL);
      reap(true);
      return std::nullopt;
    }
    collect(milliseconds(10));
  }
  // What the server wrote last is still in the pipes.
  const auto drained = Clock::now() + milliseconds(2000);
  while ((outFd_ >= 0 || errFd_ >= 0) && Clock::now() < drained) collect(milliseconds(10));
  return status_;
}

FifoFeed::FifoFeed(const std::string& path) {
  // Opening for reading and writing does not wait for a reader (Linux).
  fd_ = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd_ < 0) throw failure("open " + path);
}

FifoFeed::~FifoFeed() { close(); }

void FifoFeed::write(std::string_view bytes) const {
  while (!bytes.empty()) {
    const ssize_t put = ::write(fd_, bytes.data(), bytes.size());
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) throw failure("write to the fifo");
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
}

void FifoFeed::close() { closeFd(fd_); }

bool eventually(const std::function<bool()>& ready, milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (!ready()) {
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(milliseconds(5));
  }
  return true;
}

int appendWhileRunning(const std::string& mailIn, const std::string& message, Server& server) {
  const int fd = ::open(mailIn.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (fd < 0) throw failure("open");
  int appended = 0;
  do {
    if (::write(fd, message.data(), message.size()) != static_cast<ssize_t>(message.size())) {
      ::close(fd);
      throw failure("write");
    }
    ++appended;
  } while (server.stillRunningAfter(milliseconds(0)));
  ::close(fd);
  return appended;
}

}  // namespace live
}  // namespace zarpel::testing
