#include "platform/posix/posix_platform.h"

#include <signal.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/posix/posix_host_texts.h"

namespace zarpel {
namespace {

std::vector<char*> argvOf(std::vector<std::string>& words) {
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  return argv;
}

TEST(PosixPlatformTest, TheCommandTextJoinsTheArguments) {
  struct Case {
    std::vector<std::string> argv;  // with the program's name first
    std::string text;
  };
  const std::vector<Case> cases = {
      {{"zarpel"}, ""},
      {{"zarpel", "C:\\bbs\\mail\\req.txt"}, "C:\\bbs\\mail\\req.txt"},
      {{"zarpel", "a", "b c", "d"}, "a b c d"},
      {{"zarpel", "", "x"}, " x"},
      {{"zarpel", "x", ""}, "x "},
  };
  for (Case row : cases) {
    SCOPED_TRACE(row.text);
    std::vector<char*> argv = argvOf(row.argv);
    EXPECT_EQ(commandTextOf(static_cast<int>(row.argv.size()), argv.data()), row.text);
  }
  std::vector<std::string> words = {"zarpel", "req", "file"};
  std::vector<char*> argv = argvOf(words);
  PosixHost host(3, argv.data());
  EXPECT_EQ(host.platform().commandText, "req file");
}

// The usage tells how this host's BBS runs the server, in LF-ended lines.
TEST(PosixPlatformTest, TheUsageIsThisHosts) {
  std::vector<std::string> words = {"zarpel"};
  std::vector<char*> argv = argvOf(words);
  PosixHost host(1, argv.data());
  const HostTexts texts = host.platform().texts;
  EXPECT_EQ(texts.usage, posixHostTexts().usage);
  EXPECT_EQ(texts.lineEnd, "\n");
  const std::string usage(texts.usage);
  EXPECT_EQ(usage.find('\r'), std::string::npos);
  for (const char* part : {"-h | --help", "-V | --version", "cd SERVERDIR ; ./zarpel", "l_servNN.in", "mail.in",
                           "2 for an unknown option", "See man zarpel.\n"}) {
    EXPECT_NE(usage.find(part), std::string::npos) << part;
  }
}

// The BBS closes the pipe that is the server's standard output; the run must
// not die of SIGPIPE at its next console write.
TEST(PosixPlatformTest, AConsoleWriteToAClosedPipeIsPassedOver) {
  using Handler = void (*)(int);
  const Handler outer = ::signal(SIGPIPE, SIG_DFL);
  std::vector<std::string> words = {"zarpel"};
  std::vector<char*> argv = argvOf(words);
  Handler during = SIG_DFL;
  {
    PosixHost host(1, argv.data());
    during = ::signal(SIGPIPE, SIG_IGN);  // reads the disposition; puts the same back
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    ::close(ends[0]);
    const int savedOutput = ::dup(1);
    ::dup2(ends[1], 1);
    ::close(ends[1]);
    host.platform().console.write("nobody reads this");
    ::dup2(savedOutput, 1);
    ::close(savedOutput);
  }
  EXPECT_EQ(during, SIG_IGN);
  EXPECT_EQ(::signal(SIGPIPE, outer), SIG_DFL);  // given back when the host went
}

}  // namespace
}  // namespace zarpel
