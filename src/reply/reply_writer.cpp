#include "reply/reply_writer.h"

#include <optional>

#include "failure/run_error.h"
#include "reply/date_line.h"
#include "request/bbs_address.h"
#include "request/file_numbers.h"
#include "textfile/int16.h"

namespace zarpel {

namespace {

constexpr std::string_view kImportName = "mail.in";
// The BBS reads the title in one piece of 79 bytes, its CR LF counted; the
// end of a longer one would become the first line of the text.
constexpr std::size_t kLongestTitle = 77;

}  // namespace

void ReplyWriter::writeLine(int number, std::initializer_list<std::string_view> items) {
  for (std::string_view item : items) writer_.writeText(number, item);
  writer_.endLine(number);
}

void ReplyWriter::endOfMessage(int number) {
  writer_.writeCommand(number, "/EX");
  writer_.endLine(number);
}

void ReplyWriter::writePart(const RouteRequest& request, const ServerConfig& config, std::int16_t partNumber,
                            std::span<const Text> matches, bool finalPart) {
  writer_.openAppend(kImportName, kImportFile);
  auto line = [this](std::initializer_list<std::string_view> items) { writeLine(kImportFile, items); };
  // Without an address the BBS keeps the message here, as it does one with
  // no '@'; a '@' with no word after it is no address line it is known to take.
  if (request.replyBbs.empty()) {
    line({"SP ", request.sender.view()});
  } else {
    line({"SP ", request.sender.view(), " @ ", request.replyBbs.view()});
  }
  std::string title = "ZarPel ruteo: ";
  title += request.routeKey.view();
  title += " Parte";
  title += integerItem(partNumber);
  title.resize(std::min(title.size(), kLongestTitle));
  line({title});
  line({});
  line({"ZARPEL, Servidor de ruteos."});
  line({});
  // One reading gives both date and time, so they never disagree at midnight.
  const std::optional<ClockReading> reading = clock_.now();
  // A clock the host cannot read is a failed device, with no file to name.
  if (!reading) raise(Code::DeviceIoError);
  const ClockReading now = roundedToSecond(*reading);
  line({"Fecha:", dateText(now), "  Hora:", timeText(now)});
  line({"BBS's con ruteo '", request.routeKey.view(), "' conocidos por ", config.bbsCall.view(), " BBS"});
  line({" "});
  for (const Text& match : matches) {
    // A route shorter than its status letter and blank has nothing to show.
    std::string_view route = match.view();
    route.remove_prefix(std::min<std::size_t>(2, route.size()));
    line({route});
  }
  if (!matches.empty()) {
    writer_.writeInteger(kImportFile, static_cast<std::int16_t>(matches.size()));
    writer_.writeText(kImportFile, " Ruta(s)");
    writer_.endLine(kImportFile);
  } else {
    line({"Lo siento, no conozco esa ruta."});
  }
  line({});
  if (finalPart) {
    // The trailer ends this message; only then does it go to the file.
    writer_.closeUnfinished(kImportFile);
    return;
  }
  endOfMessage(kImportFile);
  writer_.close(kImportFile);
}

void ReplyWriter::writeTrailer(std::int16_t totalMatches) {
  writer_.openAppend(kImportName, kImportFile);
  auto line = [this](std::initializer_list<std::string_view> items) { writeLine(kImportFile, items); };
  line({});
  writer_.writeText(kImportFile, " Fin! (");
  writer_.writeInteger(kImportFile, totalMatches);
  writer_.writeText(kImportFile, ") rutas encontradas en total");
  writer_.endLine(kImportFile);
  line({});
  line({"Gracias por usar el servidor ZarPel 1.0     73s Xandevo, qq9zzz"});
  endOfMessage(kImportFile);
  writer_.close(kImportFile);
}

void ReplyWriter::writeNotice(const Text& bbsCall) {
  writer_.openAppend(kImportName, kNoticeFile);
  auto line = [this](std::initializer_list<std::string_view> items) { writeLine(kNoticeFile, items); };
  line({"sp ", noticeAddressee(bbsCall.view())});
  line({"Mal configurado ZarPel!"});
  line({});
  line({"Falta el archivo HROUTE.SYS!"});
  line({"este programa debe estar en el mismo directorio que el archivo"});
  line({"ZARPEL.CFG especifica para poder funcionar...      "});
  line({"                           73s de Xandevo, qq9zzz"});
  endOfMessage(kNoticeFile);
  writer_.close(kNoticeFile);
}

}  // namespace zarpel
