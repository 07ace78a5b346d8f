#include <gtest/gtest.h>

#include <random>

#include "scan/key_search.h"
#include "support/fake_platform.h"
#include "support/host_processor.h"
#include "support/run_error_matchers.h"
#include "support/text_file_stack.h"
#include "textfile/field_reader.h"
#include "textfile/line_writer.h"

namespace zarpel::testing {
namespace {

struct Taken {
  std::vector<std::pair<std::string, int>> fields;  // fields holding the key
  std::optional<Code> failure;
  bool operator==(const Taken&) const = default;
};

// Reads the table at C:\T as the route scan does, one field at a time or
// skimming where it can, and lists the fields that hold the key.
Taken take(const std::string& table, const std::string& key, bool skim, ScoutPath path = ScoutPath::Baseline) {
  FakePlatform fake;
  fake.memory.addFile("C:\\T", table);
  TextFileStack stack(fake);
  FieldReader& reader = stack.reader;
  const KeyScout scout(key, path);
  Taken taken;
  auto onMatch = [&](std::string_view value, int occurrences) { taken.fields.emplace_back(value, occurrences); };
  taken.failure = codeRaisedBy([&] {
    reader.openInput("C:\\T", 1);
    for (;;) {
      if (skim && reader.skimLines(1, scout, onMatch)) {
        if (reader.atEnd(1)) break;
        continue;
      }
      const std::string_view field = reader.readField(1);
      if (const int n = countOccurrences(field, key); n > 0) onMatch(field, n);
      if (reader.atEnd(1)) break;
    }
  });
  return taken;
}

TEST(LineSkim, CountsOverlappingOccurrences) {
  EXPECT_EQ(countOccurrences("XAAA", "AA"), 2);
  EXPECT_EQ(countOccurrences("ARG", "ARGS"), 0);
  EXPECT_EQ(countOccurrences("", "A"), 0);
  EXPECT_FALSE(KeyScout("A,B").usable());
  EXPECT_FALSE(KeyScout(std::string(65, 'A')).usable());
  EXPECT_TRUE(KeyScout(" ARG").usable());
}

// Skimming must take exactly the fields that reading them one by one takes,
// whatever the table holds: quotes, NULs, end marks, lone CRs and LFs, blanks
// and tabs around values, and lines longer than the read block.
TEST(LineSkim, TakesWhatReadingFieldByFieldTakes) {
  std::mt19937 random(2024);
  const std::string alphabet = "ARGARGV Q.#\t ,\r\n\"\0\x1a";
  const std::string keys[] = {"ARG", "A", "AR", " A", "G\t", "RG."};
  // The fastest path of this processor beside the one every build has.
  const std::vector<ScoutPath> paths = {ScoutPath::Baseline, KeyScout::fastest(hostProcessorFeatures())};
  int differing = 0;
  for (int round = 0; round < 3000; ++round) {
    std::string table;
    const int lines = std::uniform_int_distribution<>(0, 40)(random);
    const bool plain = round % 3 != 0;  // mostly tables of the usual shape
    for (int line = 0; line < lines; ++line) {
      table += random() % 2 ? "V " : "# ";
      const int length = std::uniform_int_distribution<>(0, 30)(random);
      for (int i = 0; i < length; ++i) {
        const std::size_t pick = random() % (plain ? 12 : alphabet.size());
        table += alphabet[pick];
      }
      table += round % 5 == 0 ? "\n" : "\r\n";
    }
    if (round % 50 == 0) table += std::string(300000, 'A') + "RG\r\n";  // past one read block
    const std::string& key = keys[random() % std::size(keys)];
    const Taken slow = take(table, key, false);
    for (const ScoutPath path : paths) {
      const Taken quick = take(table, key, true, path);
      if (slow == quick) continue;
      ++differing;
      ADD_FAILURE() << "round " << round << " key '" << key << "': " << slow.fields.size() << " fields one by one, "
                    << quick.fields.size() << " skimmed by path " << static_cast<int>(path);
    }
    if (differing > 3) break;
  }
}

// A table's last line often has no line end; the skim carries it over to
// the next read, which finds the end of the file, and its fields must still
// be read.
TEST(LineSkim, TakesTheFieldsOfALastLineWithoutLineEnd) {
  using Fields = std::vector<std::pair<std::string, int>>;
  const struct {
    std::string table;
    Fields fields;
  } rows[] = {
      {"V QQ3XYZ.#BA.ARG.SOAM\r\nV QQ5XYZ.#SF.ARG.SOAM", {{"V QQ3XYZ.#BA.ARG.SOAM", 1}, {"V QQ5XYZ.#SF.ARG.SOAM", 1}}},
      {"V QQ5XYZ.#SF.ARG.SOAM", {{"V QQ5XYZ.#SF.ARG.SOAM", 1}}},
      {"V QQ7ABC.#NRW.DEU.EU\nV A.ARG,B.ARG", {{"V A.ARG", 1}, {"B.ARG", 1}}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.table);
    for (const bool skim : {false, true}) {
      const Taken taken = take(row.table, "ARG", skim);
      EXPECT_EQ(taken.fields, row.fields) << (skim ? "skimmed" : "one by one");
      EXPECT_EQ(taken.failure, std::nullopt) << (skim ? "skimmed" : "one by one");
    }
  }
}

}  // namespace
}  // namespace zarpel::testing
