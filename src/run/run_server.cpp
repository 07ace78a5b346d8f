#include "run/run_server.h"

#include "failure/break_poll.h"
#include "reply/reply_writer.h"
#include "reply/route_scanner.h"
#include "request/invocation.h"
#include "request/route_request.h"
#include "request/server_config.h"
#include "run/error_trap.h"
#include "textfile/field_reader.h"
#include "textfile/line_writer.h"
#include "textfile/message_journal.h"
#include "textfile/open_files.h"
#include "textfile/text_store.h"

namespace zarpel {

namespace {

// Everything one run holds; nothing outlives it.
struct Run {
  explicit Run(Platform& p)
      : platform(p),
        table(store, p.files),
        breaks(p.breakWatch),
        journal(p.files),
        writer(table, p.files, breaks, journal),
        reader(table, p.files, breaks),
        replies(writer, p.clock),
        trap(TrapServices{p.console, p.breakWatch, breaks, table, journal, replies}) {}

  Platform& platform;
  TextStore store;
  OpenFiles table;
  BreakPoll breaks;
  MessageJournal journal;
  LineWriter writer;
  FieldReader reader;
  ReplyWriter replies;
  ErrorTrap trap;
  ServerConfig config;
};

void serve(Run& run) {
  const std::optional<std::string> requestPath = checkInvocation(run.platform.commandText, run.platform.console);
  if (!requestPath) return;
  readConfig(run.reader, run.config);
  RouteRequest request;
  {
    const auto [field1, field2] = readRequest(run.reader, *requestPath);
    request = parseRequest(run.store, field1, field2, run.config.bbsCall);
  }
  RouteScanner scanner(run.reader, run.replies, run.store);
  scanner.scan(request, run.config);
  run.replies.writeTrailer(scanner.totalMatches());
}

}  // namespace

int runServer(Platform& platform) {
  Run run(platform);
  platform.breakWatch.start();
  return run.trap.run([&run] { serve(run); }, run.config.bbsCall);
}

}  // namespace zarpel
