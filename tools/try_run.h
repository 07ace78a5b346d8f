#pragma once

// Running the server on one request the way the BBS runs it, in a scratch
// copy of a server directory: what zarpel-try and its setup check share.

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zarpel::tool {

// Wrong use or a failure of the tool itself: the line goes to standard error
// and the tool ends with status 2.
inline constexpr int kUsageStatus = 2;
[[noreturn]] void fail(const std::string& text);

// The BBS cuts the user's subject to this before it writes the request.
inline constexpr std::size_t kSubjectKept = 60;

std::string readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, const std::string& bytes);

// The entry of `dir` whose name, upper-cased, is `upperName`, as the server
// finds its files without regard to letter case: the exact spelling `spelled`
// first when given, else the first in byte order.
std::optional<std::filesystem::path> entryNamed(const std::filesystem::path& dir, std::string_view upperName,
                                                std::string_view spelled = {});

// Copies what the server could read. A link is followed, so that a mail.in
// linked to the BBS's import file comes along as a copy; a dangling one, and
// anything that is not a file or a directory, is left out.
void copyTree(const std::filesystem::path& from, const std::filesystem::path& to);

// A new directory under $TMPDIR or /tmp whose name the server's name rules
// take as it is.
std::filesystem::path makeScratch();

// The request file as the BBS writes it: its own two lines ended by LF, the
// user's text by CR LF as it stored it, then LF and /EX. The subject is cut
// as the BBS cuts it.
std::string requestText(std::string_view call, std::string_view subject);

struct ServerEnd {
  int waitStatus = 0;
  std::string standardError;
};

// As the BBS runs a server: in `dir`, with the request's path as its one
// argument, SIGINT and SIGPIPE ignored, standard output a pipe that nobody
// reads. Standard input is /dev/null so that nothing waits for a key.
ServerEnd runServer(const std::filesystem::path& server, const std::filesystem::path& dir, const std::string& request);

// Shows bytes on one line: CR as <CR>, a tab as <TAB>, other control bytes
// and those above 126 in hex (<1A>).
std::string shown(std::string_view text);

}  // namespace zarpel::tool
