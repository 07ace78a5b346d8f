#pragma once

#include <cstdint>
#include <span>

#include "platform/clock.h"
#include "request/route_request.h"
#include "request/server_config.h"
#include "textfile/line_writer.h"
#include "textfile/text.h"

namespace zarpel {

// Writes the server's messages into "mail.in": the reply as file number 2,
// where every part but the last is a whole message ending in "/EX" and the
// last part and the trailer make one message together; the misconfiguration
// notice as file number 1.
class ReplyWriter {
 public:
  ReplyWriter(LineWriter& writer, Clock& clock) : writer_(writer), clock_(clock) {}

  // One part listing `matches` (each without its first two bytes, the route's
  // status letter and blank), or the no-route line when there are none. Its
  // title line is cut to 77 bytes, which the BBS reads in one piece. Raises
  // 57 (device I/O error, no file named) when the clock cannot be read.
  void writePart(const RouteRequest& request, const ServerConfig& config, std::int16_t partNumber,
                 std::span<const Text> matches, bool finalPart);
  // The total, the thanks and the end of the last message.
  void writeTrailer(std::int16_t totalMatches);

  // The notice to the sysop that an input file is missing, addressed to
  // `bbsCall` up to its first '.', or to SYSOP when that is no callsign the
  // BBS takes: it drops a message addressed to nobody, or to an address.
  void writeNotice(const Text& bbsCall);

 private:
  void writeLine(int number, std::initializer_list<std::string_view> items);
  void endOfMessage(int number);

  LineWriter& writer_;
  Clock& clock_;
};

}  // namespace zarpel
