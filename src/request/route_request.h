#pragma once

#include <string_view>
#include <utility>

#include "textfile/field_reader.h"
#include "textfile/text.h"

namespace zarpel {

// What one request asks for.
struct RouteRequest {
  Text sender;    // the addressee of the replies
  Text routeKey;  // what the route table is searched for
  Text replyBbs;  // the BBS of the reply address; empty: this BBS
};

// Fields 1 and 2 of the request file, read as file number 1. Three fields
// are read, so a request of fewer raises 62; a missing request file raises
// 53, asking for the misconfiguration notice.
std::pair<Text, Text> readRequest(FieldReader& reader, std::string_view requestPath);

// Builds the request from fields 1 and 2.
// - routeKey: field 2 up to its first blank from position 2 on, or all of it;
// - sender: field 1 from position 13 up to and including its first blank;
// - replyBbs: the address (bbs_address.h) of the first word of what follows
//   the key, less the blanks around one '@'; when that keeps nothing, that of
//   `bbsCall`, for the BBS delivers its own call locally; or empty. Nothing
//   else of the subject reaches the reply's address line.
// Raises 6 for a field 2 of fewer than 2 bytes or an empty field 1, and 5 for
// a CR or LF in either field (a subject that ran on into the user's text).
RouteRequest parseRequest(TextStore& store, const Text& field1, const Text& field2, const Text& bbsCall);

}  // namespace zarpel
