/*
 * Runs one request from the command text to the reply's trailer, with the error trap around all of
 * it. serve passes the configuration and the parsed request to the route scanner, which writes
 * through the same ReplyWriter that then adds the trailer.
 */
#include "request/run_server.h"

#include "failure/break_poll.h"
#include "failure/error_trap.h"
#include "reply/reply_writer.h"
#include "reply/route_scanner.h"
#include "request/invocation.h"
#include "request/route_request.h"
#include "request/server_config.h"
#include "textfile/field_reader.h"
#include "textfile/line_writer.h"
#include "textfile/message_journal.h"
#include "textfile/open_files.h"
#include "textfile/text_store.h"

namespace zarpel {

namespace {

// Everything one run holds; nothing outlives it.
struct Run {
  // Members are built in declaration order and many take references to earlier ones, as `reader`
  // does to `table`, `breaks` and `writer`; moving a declaration can hand out an object not yet
  // built.
  explicit Run(Platform& p)
      : platform(p),
        table(store),
        breaks(p.breakWatch),
        writer(table, p.files, breaks),
        reader(table, p.files, breaks, writer),
        journal(p.files),
        replies(writer, p.clock, journal),
        trap(TrapServices{p.console, p.breakWatch, breaks, reader, writer, journal}) {}

  Platform& platform;
  TextStore store;
  OpenFiles table;
  BreakPoll breaks;
  LineWriter writer;
  FieldReader reader;
  MessageJournal journal;
  ReplyWriter replies;
  ErrorTrap trap;
  ServerConfig config;
};

void serve(Run& run) {
  const std::string requestPath = checkInvocation(run.platform.commandText, run.platform.console);
  if (requestPath.empty()) return;
  readConfig(run.reader, run.config);
  RouteRequest request;
  {
    const auto [field1, field2] = readRequest(run.reader, requestPath);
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
  run.trap.arm();
  // bbsCall goes in by reference, so the trap sees whatever readConfig has stored by the time of a
  // failure.
  return run.trap.run([&run] { serve(run); }, run.config.bbsCall);
}

}  // namespace zarpel
