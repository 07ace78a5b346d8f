#pragma once

#include <cstdint>
#include <span>

#include "platform/clock.h"
#include "request/route_request.h"
#include "request/server_config.h"
#include "textfile/line_writer.h"
#include "textfile/message_journal.h"
#include "textfile/text.h"

namespace zarpel {

// Writes the reply messages into "mail.in" as file number 2. Every part but
// the last is a whole message ending in "/EX"; the last part and the trailer
// make one message together.
class ReplyWriter {
 public:
  ReplyWriter(LineWriter& writer, Clock& clock, MessageJournal& journal)
      : writer_(writer), clock_(clock), journal_(journal) {}

  // One part listing `matches` (each without its first two bytes, the route's
  // status letter and blank), or the no-route line when there are none.
  void writePart(const RouteRequest& request, const ServerConfig& config, std::int16_t partNumber,
                 std::span<const Text> matches, bool finalPart);
  // The total, the thanks and the end of the last message.
  void writeTrailer(std::int16_t totalMatches);

 private:
  void line(std::initializer_list<std::string_view> items);

  LineWriter& writer_;
  Clock& clock_;
  MessageJournal& journal_;
};

}  // namespace zarpel
