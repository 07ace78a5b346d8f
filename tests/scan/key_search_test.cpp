#include "scan/key_search.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "support/host_processor.h"

namespace zarpel::testing {
namespace {

const char* nameOf(ScoutPath path) {
  switch (path) {
    case ScoutPath::Bytes: return "bytes";
    case ScoutPath::Baseline: return "baseline";
    case ScoutPath::Avx2: return "avx2";
    case ScoutPath::Neon: return "neon";
  }
  return "?";
}

// Every offset in [from, end) where the key or a byte the skim cannot take
// stands, the key wholly before `end`.
std::vector<std::size_t> expectedHits(const std::string& data, std::size_t from, std::size_t end,
                                      const std::string& key) {
  std::vector<std::size_t> hits;
  for (std::size_t at = from; at < end; ++at) {
    if (isUnskimmable(data[at]) || (at + key.size() <= end && data.compare(at, key.size(), key) == 0)) {
      hits.push_back(at);
    }
  }
  return hits;
}

std::vector<std::size_t> scoutedHits(const KeyScout& scout, const char* data, std::size_t from, std::size_t end) {
  std::vector<std::size_t> hits;
  for (std::size_t at = scout.next(data, from, end); at < end; at = scout.next(data, at + 1, end)) {
    hits.push_back(at);
  }
  return hits;
}

// Each path the processor runs finds exactly the offsets the definition
// gives, on the same tables: keys short and long, candidates packed or
// rare, at every alignment, with a key cut short at the end and the bytes
// past the end (which the scout reads) full of key bytes.
TEST(KeyScout, EveryPathFindsWhatTheDefinitionFinds) {
  const ProcessorFeatures features = hostProcessorFeatures();
  std::vector<ScoutPath> paths;
  std::string ran;
  for (const ScoutPath path : {ScoutPath::Bytes, ScoutPath::Baseline, ScoutPath::Avx2, ScoutPath::Neon}) {
    if (!KeyScout::runs(path, features)) continue;
    paths.push_back(path);
    ran += std::string(ran.empty() ? "" : " ") + nameOf(path);
  }
  RecordProperty("paths", ran);
  std::cout << "[ scout    ] paths run here: " << ran << "\n";

  const std::string longKey = "QQ3XYZ.#LPL.BA.ARG.SOAM-QQ5XYZ.#SF.ARG.SOAM-QQ7ABC.#NRW.DEU.EU-A";
  ASSERT_EQ(longKey.size(), KeyScout::kMaxKey);
  const std::string keys[] = {"A", "AR", "ARG", "AAA", "ZZQRARE", "G.#", longKey};
  std::mt19937 random(2026);
  int differing = 0;
  for (int round = 0; round < 4000 && differing < 4; ++round) {
    const std::string& key = keys[round % std::size(keys)];
    // Rare candidates mostly, packed ones now and then.
    const bool packed = round % 4 == 0;
    const std::string alphabet = packed ? key + std::string("\"\0\x1a", 3) : key + "QXYZ.#,\r\n 0123456789";
    const std::size_t length = std::uniform_int_distribution<std::size_t>(0, 900)(random);
    const std::size_t shift = round % 32;  // where the bytes start in an aligned buffer
    std::string buffer(shift + length + KeyScout::kMaxKey + 32, '\0');
    for (char& c : buffer) c = alphabet[random() % alphabet.size()];
    if (!packed) {
      for (int i = 0; i < 3 && length >= key.size(); ++i) {
        buffer.replace(shift + random() % (length - key.size() + 1), key.size(), key);
      }
      if (random() % 3 == 0 && length > 0) buffer[shift + random() % length] = "\"\0\x1a"[random() % 3];
    }
    // A key cut short by the end, completed by the bytes past it.
    if (length >= 2 && key.size() > 1) buffer.replace(shift + length - 1, key.size(), key);
    const std::string data = buffer.substr(shift);
    const std::size_t from = length == 0 ? 0 : random() % (length / 4 + 1);
    const std::vector<std::size_t> expected = expectedHits(data, from, length, key);
    for (const ScoutPath path : paths) {
      const KeyScout scout(key, path);
      ASSERT_TRUE(scout.usable()) << key;
      if (scoutedHits(scout, buffer.data() + shift, from, length) == expected) continue;
      ++differing;
      ADD_FAILURE() << "round " << round << ", path " << nameOf(path) << ", key '" << key << "', " << length
                    << " bytes from " << from << " shifted " << shift;
    }
  }
}

TEST(KeyScout, FastestRunsAndNamesTheWidestUnit) {
  const ProcessorFeatures features = hostProcessorFeatures();
  EXPECT_TRUE(KeyScout::runs(KeyScout::fastest(features), features));
  EXPECT_EQ(KeyScout::fastest(ProcessorFeatures{}), ScoutPath::Baseline);
  EXPECT_FALSE(KeyScout::runs(ScoutPath::Avx2, ProcessorFeatures{}));
  EXPECT_FALSE(KeyScout::runs(ScoutPath::Neon, ProcessorFeatures{}));
}

}  // namespace
}  // namespace zarpel::testing
