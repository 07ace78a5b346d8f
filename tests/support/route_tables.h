#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace zarpel::testing {

// Route tables large enough to be read ahead: "V QQ<n>XYZ.#BA.ARG.SOAM" lines
// with CR LF, and `key` planted in every `every`-th line.
std::string largeTable(std::size_t bytes, const std::string& key, std::size_t every);

// Replaces the line of `table` that holds `offset` and the ones after it, as
// far as needed, with `line` placed so that its byte `at` lands on `offset`:
// the bytes around stay whole lines of the same total length.
void plantAt(std::string& table, std::size_t offset, const std::string& line, std::size_t at);

}  // namespace zarpel::testing
