#pragma once

#include <cstdint>
#include <vector>

#include "platform/processor.h"
#include "reply/reply_writer.h"
#include "request/route_request.h"
#include "request/server_config.h"
#include "textfile/field_reader.h"
#include "textfile/text.h"

namespace zarpel {

// Reads the route table field by field and hands every field that holds the
// route key to the reply writer, a part each time the configuration's
// maxPerPart (the quota) is reached and a last part at the end of the table.
// A field holding the key several times, overlapping ones included, is listed
// and counted once per occurrence. A maxPerPart below 1 is taken as 2000.
class RouteScanner {
 public:
  // The most matches a part holds: the slots of the match store.
  static constexpr std::int16_t kMostPerPart = 2000;

  // The skim looks through the table in the fastest way `processor` runs.
  RouteScanner(FieldReader& reader, ReplyWriter& replies, TextStore& store, ProcessorFeatures processor = {});

  // Raises 9 for a part of more than 2000 matches, 6 when a counter passes
  // 32767, 14 when the matches outgrow the text store; the table's own
  // failures as the field reader gives them, a missing table asking for the
  // misconfiguration notice.
  void scan(const RouteRequest& request, const ServerConfig& config);

  std::int16_t totalMatches() const { return totalMatches_; }

 private:
  void store(std::string_view field);

  FieldReader& reader_;
  ReplyWriter& replies_;
  TextStore& textStore_;
  ProcessorFeatures processor_;
  std::int16_t partMatches_ = 0;
  std::int16_t partNumber_ = 1;
  std::int16_t totalMatches_ = 0;
  // Slot k holds the k-th match of the part; slot 0 is never used. Slots are
  // made as they are first needed, then overwritten part after part, never
  // cleared; their room is kept from the start, so they never move.
  std::vector<Text> matchStore_;
};

}  // namespace zarpel
