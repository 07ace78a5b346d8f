#include "request/route_request.h"

#include "failure/run_error.h"
#include "request/bbs_address.h"
#include "request/file_numbers.h"
#include "textfile/int16.h"

namespace zarpel {

namespace {

bool holdsLineEnd(const Text& field) { return field.view().find_first_of("\r\n") != std::string_view::npos; }

}  // namespace

std::pair<Text, Text> readRequest(FieldReader& reader, std::string_view requestPath) {
  reader.openInput(requestPath, kRequestFile, IfMissing::NoticeToSysop);
  Text field1 = reader.readText(kRequestFile);
  Text field2 = reader.readText(kRequestFile);
  reader.readText(kRequestFile);
  reader.close(kRequestFile);
  return {std::move(field1), std::move(field2)};
}

RouteRequest parseRequest(TextStore& store, const Text& field1, const Text& field2, const Text& bbsCall) {
  if (holdsLineEnd(field1) || holdsLineEnd(field2)) raise(Code::IllegalFunctionCall);

  // Position 1 is never looked at, so a field 2 of fewer than 2 bytes never
  // ends the scan: its counter overflows.
  const auto length2 = static_cast<std::int16_t>(field2.length());
  if (length2 < 2) raise(Code::Overflow);
  std::int16_t p = 2;
  while (p < length2 && field2.at(static_cast<std::size_t>(p)) != ' ') p = guardedAdd(p, 1);
  RouteRequest request;
  request.routeKey = field2.at(static_cast<std::size_t>(p)) == ' ' ? field2.left(p - 1) : field2;

  // The sender's scan runs to the end of field 1 when no blank ends it; an
  // empty field 1 never ends it.
  const auto length1 = static_cast<std::int16_t>(field1.length());
  if (length1 == 0) raise(Code::Overflow);
  std::int16_t i = 1;
  while (field1.at(static_cast<std::size_t>(guardedAdd(i, 12))) != ' ' && i != length1) i = guardedAdd(i, 1);
  request.sender = field1.mid(13, i);

  std::string_view rest = field2.view().substr(request.routeKey.length());
  rest.remove_prefix(std::min(rest.size(), rest.find_first_not_of(' ')));
  if (!rest.empty() && rest.front() == '@') rest.remove_prefix(1);
  rest.remove_prefix(std::min(rest.size(), rest.find_first_not_of(' ')));
  request.replyBbs = Text(store, replyAddressOf(rest, bbsCall.view()));
  return request;
}

}  // namespace zarpel
