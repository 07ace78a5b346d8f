#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/disk_bbs.h"

// The one launcher of the real server binary on a POSIX host: it runs it as
// the BBS does, while the test stays free to signal it, type on its terminal
// and feed its route table. Every wait is bounded; a server still running at
// a deadline is killed. The server directory is a DiskBbs.
namespace zarpel::testing {

// A named pipe, for a route table that the test feeds as the server reads.
void makeFifo(const std::string& path);

// Whether the real binary runs under an emulator (qemu-user for a cross
// build), which reads the host's clock itself before the binary starts.
#ifdef ZARPEL_EMULATOR
inline constexpr bool kUnderEmulator = true;
#else
inline constexpr bool kUnderEmulator = false;
#endif

// The path of the libfaketime that fakes the clock of a run of the real binary
// (under an emulator, the emulator's), or nothing when it is not installed.
std::optional<std::string> fakeTimeLibrary();

namespace live {

using std::chrono::milliseconds;

// What a standard stream of the server is joined to.
enum class End {
  DevNull,
  Pipe,        // input: a pipe the test holds open and never writes
  ClosedPipe,  // output: a pipe nobody reads any more
  FullPipe,    // output: a pipe the test holds open, full, and never reads
  Closed,      // no descriptor at all (a start script's ">&-")
  Terminal,    // a pseudo-terminal whose master the test holds
};

struct Launch {
  std::vector<std::string> args;  // after the program's name
  std::string cwd;
  End in = End::DevNull;
  End out = End::Pipe;
  bool ignoreSigint = false;     // as the BBS starts its servers
  long long fileSizeLimit = -1;  // bytes a file may grow to (ulimit -f), none when negative
  // A libfaketime FAKETIME value; the run then sees that clock. TZ is UTC
  // either way.
  std::optional<std::string> fakeTime = std::nullopt;
  // The server sees an empty /dev, as in a container that has none: a mount
  // namespace of its own (canHideTheNullDevice tells whether one can be had).
  bool noNullDevice = false;
  End err = End::Pipe;       // Pipe (captured) or Closed
  bool underTracer = false;  // set by traced()
  std::string program = ZARPEL_BINARY;
  std::string path = "/usr/bin:/bin";  // the PATH it sees
};

// Whether this process may give a server a mount namespace of its own
// (root, and a kernel and sandbox that allow it).
bool canHideTheNullDevice();

// The launch run under strace, each of `injections` an "-e inject=..." of
// its own ("fallocate:delay_enter=1s"), nothing traced printed; nothing
// when strace cannot trace here (missing, no ptrace, an emulated binary).
std::optional<Launch> traced(Launch launch, const std::vector<std::string>& injections);

// A small disk of `bytes` (tmpfs), mounted on a fresh directory in a mount
// namespace that this test process takes for itself; empty() when it cannot
// be had. Unmounted when it goes.
class SmallDisk {
 public:
  explicit SmallDisk(std::size_t bytes);
  ~SmallDisk();
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool empty() const { return root_.empty(); }
  const std::string& root() const { return root_; }
  std::string path(const std::string& relative) const { return root_ + "/" + relative; }
  // Fills the disk with a file of its own until `left` bytes, at most, stay free.
  void fillUntil(std::size_t left) const;

 private:
  std::string root_;
};

// One running server; standard error is always captured.
class Server {
 public:
  explicit Server(const Launch& launch);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  void signal(int number) const;
  // Types on the terminal.
  void type(std::string_view keys) const;
  // Collects output until `text` has appeared on standard output (or the
  // terminal); false at the deadline.
  bool waitForOutput(std::string_view text, milliseconds timeout);
  // Collects output for `period`; false as soon as the server has ended.
  bool stillRunningAfter(milliseconds period);
  // The exit status, or minus the signal that ended it; nothing when the
  // server was still running at the deadline and had to be killed.
  std::optional<int> waitForExit(milliseconds timeout);

  const std::string& out() const { return out_; }
  const std::string& err() const { return err_; }

 private:
  void collect(milliseconds period);
  bool reap(bool block);

  pid_t pid_ = -1;
  bool reaped_ = false;
  int status_ = 0;
  int outFd_ = -1;  // the pipe of standard output, or the terminal's master
  int errFd_ = -1;
  int master_ = -1;
  int inHeld_ = -1;   // the writing end of an input pipe
  int outHeld_ = -1;  // the reading end of a full output pipe
  std::string out_;
  std::string err_;
};

// Another program at "mail.in": appends `message` with O_APPEND, whole, again
// and again while `server` runs; how many it appended.
int appendWhileRunning(const std::string& mailIn, const std::string& message, Server& server);

// Holds a FIFO open for writing without waiting for its reader.
class FifoFeed {
 public:
  explicit FifoFeed(const std::string& path);
  ~FifoFeed();
  FifoFeed(const FifoFeed&) = delete;
  FifoFeed& operator=(const FifoFeed&) = delete;

  void write(std::string_view bytes) const;
  // The reader then sees the end of the data.
  void close();

 private:
  int fd_ = -1;
};

// Asks `ready` every few milliseconds until it holds; false at the deadline.
bool eventually(const std::function<bool()>& ready, milliseconds timeout);

}  // namespace live

struct ProcessResult {
  int status = -1;  // the exit status, or minus the signal that ended it
  std::string out;
  std::string err;
};

struct ServerRun {
  std::vector<std::string> args;  // after the program's name
  std::string cwd;
  std::optional<std::string> fakeTime = std::nullopt;  // as in Launch
  std::string program = ZARPEL_BINARY;
  std::string path = "/usr/bin:/bin";  // as in Launch
};

// Runs the binary to its end, a live::Server with standard input /dev/null
// and standard output and standard error captured.
ProcessResult runBinary(const ServerRun& run);

}  // namespace zarpel::testing
