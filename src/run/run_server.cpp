#include "run/run_server.h"

#include "reply/reply_writer.h"
#include "reply/route_scanner.h"
#include "request/invocation.h"
#include "request/route_request.h"
#include "request/server_config.h"
#include "run/error_trap.h"
#include "textfile/text_files.h"

namespace zarpel {

namespace {

// Everything one run holds; nothing outlives it.
struct Run {
  explicit Run(Platform& p)
      : platform(p),
        files(p.files, p.breakWatch, TextStore::kCapacity, p.startWorker, p.readAheadFrom),
        replies(files.writer, p.clock),
        trap(TrapServices{p.console, p.breakWatch, files.breaks, files.table, files.journal, replies}) {}

  Platform& platform;
  TextFiles files;
  ReplyWriter replies;
  ErrorTrap trap;
  ServerConfig config;
};

// The run's exit status when nothing fails.
int serve(Run& run) {
  const Invocation invocation = checkInvocation(run.platform.commandText, run.platform.console, run.platform.texts);
  if (!invocation.requestPath) return invocation.status;
  const std::string& requestPath = *invocation.requestPath;
  // The BBS handed a request over: a missing input file is the sysop's to
  // hear of.
  readConfig(run.files.reader, run.config, IfMissing::NoticeToSysop);
  RouteRequest request;
  {
    const auto [field1, field2] = readRequest(run.files.reader, requestPath);
    request = parseRequest(run.files.store, field1, field2, run.config.bbsCall);
  }
  RouteScanner scanner(run.files.reader, run.replies, run.files.store, run.platform.processor);
  scanner.scan(request, run.config);
  run.replies.writeTrailer(scanner.totalMatches());
  return 0;
}

}  // namespace

int runServer(Platform& platform) {
  // As early as can be: a signal or a Ctrl+C from now on is a break, not the
  // end. The trap stops the watch as the run ends.
  platform.breakWatch.start();
  Run run(platform);
  return run.trap.run([&run] { return serve(run); }, run.config.bbsCall);
}

}  // namespace zarpel
