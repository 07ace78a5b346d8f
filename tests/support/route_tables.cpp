#include "support/route_tables.h"

#include <stdexcept>

namespace zarpel::testing {

std::string largeTable(std::size_t bytes, const std::string& key, std::size_t every) {
  std::string table;
  table.reserve(bytes + 64);
  for (std::size_t n = 0; table.size() < bytes; ++n) {
    if (every != 0 && n % every == every / 2) {
      table += "V QQ" + std::to_string(n % 1000) + key + ".#BA.ARG.SOAM\r\n";
    } else {
      table += "V QQ" + std::to_string(n % 100000) + "XYZ.#SF.ARG.SOAM\r\n";
    }
  }
  table.resize(bytes);
  if (!table.empty()) table.back() = '\n';
  return table;
}

void plantAt(std::string& table, std::size_t offset, const std::string& line, std::size_t at) {
  if (at > offset) throw std::invalid_argument("plantAt: the line would begin before the table");
  const std::size_t begin = offset - at;
  // From the start of the line that holds `begin` to the end of the one that
  // holds the line's last byte.
  std::size_t from = table.rfind('\n', begin == 0 ? 0 : begin - 1);
  from = from == std::string::npos || begin == 0 ? 0 : from + 1;
  std::size_t to = table.find('\n', begin + line.size());
  if (to == std::string::npos) throw std::invalid_argument("plantAt: no room after the line");
  ++to;
  // Filler lines before and after; a lone line feed is a line end too.
  std::string replaced;
  auto filler = [](std::size_t length) {
    if (length == 0) return std::string();
    if (length == 1) return std::string("\n");
    return std::string(length - 2, 'Q') + "\r\n";
  };
  replaced += filler(begin - from);
  replaced += line;
  replaced += filler(to - begin - line.size());
  table.replace(from, to - from, replaced);
}

}  // namespace zarpel::testing
