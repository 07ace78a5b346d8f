#pragma once

// Running the server on one request the way the BBS runs it, in a scratch
// directory: what zarpel-try and its setup checks share. The calls marked
// "host" are each host's own (tools/posix/, tools/windows/).

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zarpel::tool {

#ifdef _WIN32
inline constexpr bool kWindowsHost = true;
#else
inline constexpr bool kWindowsHost = false;
#endif

// Wrong use or a failure of the tool itself: the line goes to standard error
// and the tool ends with status 2.
inline constexpr int kUsageStatus = 2;
[[noreturn]] void fail(const std::string& text);

// The BBS cuts the user's subject to this before it writes the request.
inline constexpr std::size_t kSubjectKept = 60;

// The request files the BBS writes, 01 to 09 in turn, all of one length.
inline constexpr const char* kFirstRequestName = kWindowsHost ? "W_SERV01.IN" : "l_serv01.in";
inline constexpr const char* kLastRequestName = kWindowsHost ? "W_SERV09.IN" : "l_serv09.in";

std::string readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, const std::string& bytes);

// The entry of `dir` whose name, upper-cased, is `upperName`, as the server
// finds its files without regard to letter case: the exact spelling `spelled`
// first when given, else the first in byte order.
std::optional<std::filesystem::path> entryNamed(const std::filesystem::path& dir, std::string_view upperName,
                                                std::string_view spelled = {});
// Every entry of `dir` whose name, upper-cased, is `upperName`.
std::vector<std::filesystem::path> entriesNamed(const std::filesystem::path& dir, std::string_view upperName);

// The request file as the BBS writes it: on Linux its own two lines ended by
// LF, the user's text by CR LF as it stored it, then LF and /EX; on Windows,
// written in text mode, every line ended by CR LF. The subject is cut as the
// BBS cuts it.
std::string requestText(std::string_view call, std::string_view subject);

// Shows bytes on one line: CR as <CR>, a tab as <TAB>, other control bytes
// and those above 126 in hex (<1A>).
std::string shown(std::string_view text);

std::string upper(std::string_view text);

// host: the path of the running program.
std::filesystem::path selfPath(const char* argv0);

// host: a new directory under the host's place for temporary files whose
// name the server's name rules take as it is.
std::filesystem::path makeScratch();

struct ServerEnd {
  bool exited = false;  // false: ended by a signal, `status` is its number
  int status = 0;
  std::string standardError;
};

// host: as the BBS runs a server: in `dir`, with the request's path as its
// one argument (on Linux SIGINT and SIGPIPE ignored, standard output a pipe
// that nobody reads; on Windows the raw command text after the program's
// name, standard output NUL). Standard input is the null device, so that
// nothing waits for a key.
ServerEnd launchServer(const std::filesystem::path& server, const std::filesystem::path& dir,
                       const std::string& request);

// host: runs `program` with `args` and returns its standard output, or
// nothing when it cannot be started or ends with a status other than 0.
std::optional<std::string> outputOf(const std::filesystem::path& program, const std::vector<std::string>& args);

// host: what the user running the tool may do with a path (on Windows, where
// rights are not checked this way, whether it exists).
bool mayRead(const std::filesystem::path& path);
bool mayWrite(const std::filesystem::path& path);
bool mayRun(const std::filesystem::path& path);
// host: whether the tool runs with every right (root).
bool runsAsRoot();

}  // namespace zarpel::tool
