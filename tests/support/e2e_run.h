#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zarpel::testing {

// A BBS server directory on the real disk, made fresh under /tmp and removed
// with everything in it when it goes. Paths below it are given relative to it.
class DiskBbs {
 public:
  DiskBbs();
  ~DiskBbs();
  DiskBbs(const DiskBbs&) = delete;
  DiskBbs& operator=(const DiskBbs&) = delete;

  const std::string& root() const { return root_; }
  // The absolute host path of `relative`.
  std::string path(std::string_view relative) const;

  // Writes the file's bytes, making the directories above it.
  void write(std::string_view relative, std::string_view bytes) const;
  void makeDirectory(std::string_view relative) const;
  // A named pipe, for a route table that the test feeds as the server reads.
  void makeFifo(std::string_view relative) const;
  // The file's bytes, or nothing when it does not exist.
  std::optional<std::string> read(std::string_view relative) const;

 private:
  std::string root_;
};

struct ProcessResult {
  int status = -1;  // the exit status, or minus the signal that ended it
  std::string out;
  std::string err;
};

struct ServerRun {
  std::vector<std::string> args;  // after the program's name
  std::string cwd;
  // A libfaketime FAKETIME value; the run then sees that clock. TZ is UTC
  // either way.
  std::optional<std::string> fakeTime;
  std::string program = ZARPEL_BINARY;
};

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

// Runs the built server binary and waits for it; standard input is
// /dev/null, standard output and standard error are captured.
ProcessResult runBinary(const ServerRun& run);

}  // namespace zarpel::testing
