// Micro-benchmarks of the route scan's parts over the in-memory file system
// of the tests, so that neither the disk nor the page cache is measured:
// the field reader one field at a time and skimming, and the key search.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "failure/break_poll.h"
#include "platform/posix/posix_processor.h"
#include "scan/key_search.h"
#include "support/fake_platform.h"
#include "support/text_file_stack.h"
#include "textfile/field_reader.h"
#include "textfile/line_writer.h"
#include "textfile/open_files.h"
#include "textfile/text_store.h"

namespace zarpel {
namespace {

constexpr std::string_view kRareKey = "ZZQRARE";
constexpr std::string_view kCommonKey = "ARG";
constexpr std::size_t kTableBytes = 4 << 20;
constexpr std::size_t kLinesPerRareKey = 1000;

const std::vector<std::string_view> kRoutes = {
    "QQ3XYZ.#LPL.BA.ARG.SOAM", "QQ7ABC.#NRW.DEU.EU",    "QQ1KD.#NOCAL.CA.USA.NOAM", "QX5PQR.#RM.CHL.SOAM",
    "QQ6BBB.#RJ.RJ.BRA.SOAM",  "QZ2AB.#75.FRPA.FRA.EU", "QQ4MNO.#LAZ.ITA.EU",       "XQ9GHI.#TOKYO.JPN.ASIA",
    "QQ8FFF.#SYD.NSW.AUS.OC",  "ZQ0K.#32.GBR.EU",       "QQ2BBS.#NQN.NQN.ARG.SOAM", "QQ5STU.#TOR.ON.CAN.NOAM",
};

enum class Shape { Plain, Quoted, Long };

const char* nameOf(Shape shape) {
  switch (shape) {
    case Shape::Plain: return "plain";
    case Shape::Quoted: return "quoted";
    case Shape::Long: return "long";
  }
  return "?";
}

// About kTableBytes of CR LF lines of the given shape; one line in
// kLinesPerRareKey holds the rare key, one in fifty two routes.
std::string makeTable(Shape shape) {
  std::string table;
  table.reserve(kTableBytes + 8192);
  for (std::size_t line = 0; table.size() < kTableBytes; ++line) {
    const std::string_view route = kRoutes[line % kRoutes.size()];
    const bool rare = line % kLinesPerRareKey == kLinesPerRareKey / 2;
    std::string text = "V ";
    text += route;
    if (rare) text.replace(text.find('#') + 1, 3, kRareKey);
    switch (shape) {
      case Shape::Plain:
        if (!rare && line % 50 == 7) {
          text += ",V ";
          text += kRoutes[(line + 5) % kRoutes.size()];
        }
        break;
      case Shape::Quoted:
        // A comma inside the quotes stays in the field.
        text = "\"" + text + ", via QQ1BBS\"";
        break;
      case Shape::Long:
        // A few KB in one field: a hand-edited line of many routes.
        while (text.size() < 3000 + (line % 7) * 300) {
          text += ' ';
          text += kRoutes[(text.size() + line) % kRoutes.size()];
        }
        break;
    }
    text += "\r\n";
    table += text;
  }
  return table;
}

const std::string& tableOf(Shape shape) {
  static const std::string tables[] = {makeTable(Shape::Plain), makeTable(Shape::Quoted), makeTable(Shape::Long)};
  return tables[static_cast<int>(shape)];
}

// The text-file layer wired as a run wires it, over the in-memory files
// without the fault layer, whose call log would grow with every read.
struct Reading {
  testing::FakePlatform fake;
  testing::TextFileStack stack{fake.memory, fake.breaks};
  FieldReader& reader = stack.reader;

  explicit Reading(const std::string& bytes) { fake.memory.addFile("C:\\T", bytes); }
};

void setThroughput(benchmark::State& state, std::size_t bytes, std::int64_t fields, std::int64_t matches) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes));
  state.counters["fields"] = static_cast<double>(fields);
  state.counters["matches"] = static_cast<double>(matches);
}

// Every field read and searched, as the scan does where it cannot skim. The
// field reader benchmarks look for the rare key unless their name says other.
void fieldByField(benchmark::State& state, Shape shape) {
  const std::string& bytes = tableOf(shape);
  Reading reading(bytes);
  std::int64_t fields = 0;
  std::int64_t matches = 0;
  for (auto _ : state) {
    fields = 0;
    matches = 0;
    reading.reader.openInput("C:\\T", 1);
    for (;;) {
      const std::string_view field = reading.reader.readField(1);
      matches += countOccurrences(field, kRareKey);
      ++fields;
      if (reading.reader.atEnd(1)) break;
    }
    reading.reader.close(1);
  }
  setThroughput(state, bytes.size(), fields, matches);
}

// The route scan's loop: skim the lines without the key, read a field one by
// one where the skim cannot take it.
void skimming(benchmark::State& state, Shape shape, std::string_view key) {
  const std::string& bytes = tableOf(shape);
  Reading reading(bytes);
  const KeyScout scout(key, KeyScout::fastest(posixProcessorFeatures()));
  std::int64_t slowFields = 0;
  std::int64_t matches = 0;
  auto onMatch = [&matches](std::string_view field, int occurrences) {
    benchmark::DoNotOptimize(field.data());
    matches += occurrences;
  };
  for (auto _ : state) {
    slowFields = 0;
    matches = 0;
    reading.reader.openInput("C:\\T", 1);
    for (;;) {
      if (reading.reader.skimLines(1, scout, onMatch)) {
        if (reading.reader.atEnd(1)) break;
        continue;
      }
      const std::string_view field = reading.reader.readField(1);
      matches += countOccurrences(field, key);
      ++slowFields;
      if (reading.reader.atEnd(1)) break;
    }
    reading.reader.close(1);
  }
  // Here "fields" counts only those read one by one.
  setThroughput(state, bytes.size(), slowFields, matches);
}

// KeyScout::next over one read block, candidate after candidate.
void scoutBlock(benchmark::State& state, std::string_view key, ScoutPath path) {
  const std::string& table = tableOf(Shape::Plain);
  // The scout reads a little past the end it is given.
  std::string block = table.substr(0, FieldReader::kReadBlock);
  const std::size_t end = block.size();
  block.append(KeyScout::kMaxKey + 64, '\0');
  const KeyScout scout(key, path);
  std::int64_t candidates = 0;
  for (auto _ : state) {
    candidates = 0;
    for (std::size_t at = scout.next(block.data(), 0, end); at < end; at = scout.next(block.data(), at + 1, end)) {
      ++candidates;
    }
    benchmark::DoNotOptimize(candidates);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(end));
  state.counters["candidates"] = static_cast<double>(candidates);
}

// countOccurrences over one field.
void countInField(benchmark::State& state, std::string field, std::string_view key) {
  int found = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(field.data());
    found = countOccurrences(field, key);
    benchmark::DoNotOptimize(found);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(field.size()));
  state.counters["occurrences"] = found;
}

std::string longField() {
  std::string field = "V ";
  for (std::size_t i = 0; field.size() < 4000; ++i) {
    field += kRoutes[i % kRoutes.size()];
    field += ' ';
  }
  return field;
}

void registerAll() {
  for (Shape shape : {Shape::Plain, Shape::Quoted, Shape::Long}) {
    benchmark::RegisterBenchmark((std::string("FieldReader/readField/") + nameOf(shape)).c_str(),
                                 [shape](benchmark::State& state) { fieldByField(state, shape); })
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string("FieldReader/skimLines/") + nameOf(shape)).c_str(),
                                 [shape](benchmark::State& state) { skimming(state, shape, kRareKey); })
        ->Unit(benchmark::kMillisecond);
  }
  // A common key: one line in six of the plain table holds it.
  benchmark::RegisterBenchmark("FieldReader/skimLines/plain/ARG", [](benchmark::State& state) {
    skimming(state, Shape::Plain, kCommonKey);
  })->Unit(benchmark::kMillisecond);
  const std::pair<ScoutPath, const char*> paths[] = {
      {ScoutPath::Bytes, "bytes"}, {ScoutPath::Baseline, "baseline"}, {ScoutPath::Avx2, "avx2"}};
  for (const auto& [path, pathName] : paths) {
    if (!KeyScout::runs(path, posixProcessorFeatures())) continue;
    for (const std::string_view key : {kRareKey, kCommonKey}) {
      benchmark::RegisterBenchmark(("KeyScout/next/" + std::string(pathName) + "/" + std::string(key)).c_str(),
                                   [key, path](benchmark::State& state) { scoutBlock(state, key, path); })
          ->Unit(benchmark::kMicrosecond);
    }
  }
  struct FieldCase {
    const char* name;
    std::string field;
    std::string_view key;
  };
  const std::vector<FieldCase> cases = {
      {"route/absent", "V QQ3XYZ.#LPL.BA.ARG.SOAM", kRareKey},
      {"route/present", "V QQ3XYZ.#LPL.BA.ARG.SOAM", kCommonKey},
      {"long/absent", longField(), kRareKey},
      {"long/present", longField(), kCommonKey},
      {"overlapping", std::string(4000, 'A'), "AA"},
  };
  for (const FieldCase& c : cases) {
    benchmark::RegisterBenchmark(
        (std::string("countOccurrences/") + c.name).c_str(),
        [field = c.field, key = c.key](benchmark::State& state) { countInField(state, field, key); });
  }
}

}  // namespace
}  // namespace zarpel

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  zarpel::registerAll();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
