#include "reply/route_scanner.h"

#include <functional>
#include <optional>
#include <span>

#include "failure/run_error.h"
#include "request/file_numbers.h"
#include "scan/key_search.h"
#include "textfile/int16.h"

namespace zarpel {

namespace {

// The field just read is a text of the run like any other: it holds its room
// in the store beside its stored copies until the next field is read.
class FieldRoom {
 public:
  FieldRoom(TextStore& store, std::size_t length) : store_(store), length_(length) { store_.takeText(length_); }
  FieldRoom(const FieldRoom&) = delete;
  FieldRoom& operator=(const FieldRoom&) = delete;
  ~FieldRoom() { store_.giveText(length_); }

 private:
  TextStore& store_;
  std::size_t length_;
};

}  // namespace

RouteScanner::RouteScanner(FieldReader& reader, ReplyWriter& replies, TextStore& store, ProcessorFeatures processor)
    : reader_(reader), replies_(replies), textStore_(store), processor_(processor) {
  // Room for every slot, each made when a match first needs it: most replies
  // fill a few, and slots made ahead would cost pages they never use.
  matchStore_.reserve(kMostPerPart + 1);
  matchStore_.emplace_back();
}

void RouteScanner::store(std::string_view field) {
  partMatches_ = guardedAdd(partMatches_, 1);
  totalMatches_ = guardedAdd(totalMatches_, 1);
  if (partMatches_ > kMostPerPart) raise(Code::SubscriptOutOfRange);
  const auto slot = static_cast<std::size_t>(partMatches_);
  if (slot == matchStore_.size()) matchStore_.emplace_back();
  matchStore_[slot] = Text(textStore_, field);
}

void RouteScanner::scan(const RouteRequest& request, const ServerConfig& config) {
  // The name is a text of its own only until the table is open.
  reader_.openInput(join(textStore_, config.dataDir.view(), "\\hroute.sys").view(), kRouteTable,
                    IfMissing::NoticeToSysop);
  partNumber_ = 1;
  totalMatches_ = 0;
  const std::string_view key = request.routeKey.view();
  // A maxPerPart below 1 would make a part of every line of the table: the
  // parts then hold as many routes as a part can.
  const std::int16_t maxPerPart = config.maxPerPart < 1 ? kMostPerPart : config.maxPerPart;

  auto writePart = [&](bool finalPart) {
    const auto matches = std::span<const Text>(matchStore_).subspan(1, static_cast<std::size_t>(partMatches_));
    replies_.writePart(request, config, partNumber_, matches, finalPart);
  };
  std::optional<FieldRoom> room;
  // Made once: the skim calls it for every field holding the key.
  const std::function<void(std::string_view, int)> take = [&](std::string_view field, int occurrences) {
    room.reset();
    room.emplace(textStore_, field.size());
    for (int i = 0; i < occurrences; ++i) store(field);
    if (partMatches_ >= maxPerPart) {
      writePart(false);
      partMatches_ = 0;
      partNumber_ = guardedAdd(partNumber_, 1);
    }
  };
  // A field without the key changes nothing, so the lines without it may be
  // skimmed, and a large table's passed over.
  const KeyScout scout(key, KeyScout::fastest(processor_));
  reader_.readAhead(kRouteTable, scout);
  for (;;) {
    if (scout.usable() && reader_.skimLines(kRouteTable, scout, take)) {
      if (reader_.atEnd(kRouteTable)) break;
      continue;
    }
    room.reset();
    const std::string_view field = reader_.readField(kRouteTable);
    // Each position is tried, so overlapping occurrences each count.
    take(field, countOccurrences(field, key));
    if (reader_.atEnd(kRouteTable)) break;
  }
  reader_.close(kRouteTable);
  writePart(true);
}

}  // namespace zarpel
