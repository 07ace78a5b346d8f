// make_route_table: writes a route table shaped like the one the BBS keeps
// (hroute.sys), the same bytes every run for the same arguments, for the
// benchmarks. A rare key can be planted at a chosen rate; it then stands
// nowhere else in the table, so a line count of it is also its field count.

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Makes the table line by line: main turns the arguments into Options, asks a Generator for a
// line, checks how often the key stands in it, and hands the accepted ones to an Output until the
// size is used up. All chance comes from the one Random inside the Generator, so the order of
// draws decides the bytes, and a line that is rejected and made again shifts everything after it.
// Output gathers bytes in memory and needs its finish call at the end. Bad values and write errors
// end the process through fail.
constexpr int kUsageStatus = 2;

// splitmix64: the standard distributions differ between libraries, and the
// table must not.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}

  // The state only moves on by a fixed step, wrapping at 64 bits; the mixing works on the copy z
  // and never feeds back into it. The callers below take the result modulo a bound, so the bound
  // must not be zero.
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  // In [0, bound); the bias of a 64-bit modulo is far below what matters here.
  std::uint64_t below(std::uint64_t bound) { return next() % bound; }
  // True with the given chance in parts per million.
  bool chance(std::uint64_t perMillion) { return below(1'000'000) < perMillion; }

 private:
  std::uint64_t state_;
};

// The regions list must not be empty, since route takes a draw modulo its size. A country of
// weight 0 would never be picked.
struct Country {
  const char* code;
  const char* continent;
  unsigned weight;  // relative share of the table's routes
  // The '#' part and, in the larger countries, the state it lies in.
  std::vector<const char*> regions;
};

// Heavy on Europe and North America, as the packet network is; ARG has about
// one route in eighty, so a request for it is a common one.
const std::vector<Country>& countries() {
  // The order and weights are part of the output: pickCountry walks the list from the top, so
  // moving, adding or reweighting an entry changes the tables made from every seed.
  static const std::vector<Country> table = {
      {"ARG",
       "SOAM",
       4,
       {"LPL.BA", "MDP.BA", "BHI.BA", "CAP.BA", "ROS.SF", "RAF.SF", "COR.CBA", "RCU.CBA", "MZA.MZA", "TUC.TUC",
        "NQN.NQN", "TRE.CHU"}},
      {"BRA", "SOAM", 8, {"SPO.SP", "CPS.SP", "RIO.RJ", "NIT.RJ", "POA.RS", "CWB.PR", "BHZ.MG"}},
      {"CHL", "SOAM", 3, {"RM", "VAL", "BIO", "ANF"}},
      {"URY", "SOAM", 2, {"MVD", "CAN", "SAL"}},
      {"PRY", "SOAM", 1, {"ASU", "CDE"}},
      {"BOL", "SOAM", 1, {"LPZ", "SCZ", "CBB"}},
      {"PER", "SOAM", 2, {"LIM", "ARE", "CUZ"}},
      {"ECU", "SOAM", 1, {"QUI", "GYE"}},
      {"COL", "SOAM", 2, {"BOG", "MED", "CAL"}},
      {"VEN", "SOAM", 2, {"CCS", "MCB", "VLN"}},
      {"USA",
       "NOAM",
       60,
       {"NOCAL.CA", "SOCAL.CA", "NTX.TX", "STX.TX", "WWA.WA", "EWA.WA", "ENY.NY", "WNY.NY", "NFL.FL", "SFL.FL",
        "SEMI.MI", "NEOH.OH", "SNJ.NJ", "NNJ.NJ", "EMA.MA", "CAZ.AZ"}},
      {"CAN", "NOAM", 10, {"TOR.ON", "OTT.ON", "MTL.QC", "QUE.QC", "VAN.BC", "CGY.AB", "HFX.NS"}},
      {"MEX", "NOAM", 4, {"CDMX.DF", "GDL.JAL", "MTY.NL", "PUE.PUE"}},
      {"DEU", "EU", 40, {"NRW", "BAY", "BW", "NDS", "HES", "SAX", "BER", "HH", "SH", "RP", "THR", "BRB"}},
      {"FRA",
       "EU",
       25,
       {"75.FRPA", "77.FRPA", "13.FRPM", "06.FRPM", "33.FRAQ", "59.FRNO", "67.FRAL", "69.FRRA", "31.FRMP", "44.FRPL"}},
      {"ITA", "EU", 20, {"LAZ", "LOM", "PIE", "TOS", "EMR", "VEN", "CAM", "SIC", "PUG", "LIG"}},
      {"GBR", "EU", 18, {"22", "23", "24", "27", "31", "32", "33", "36", "42", "48"}},
      {"ESP", "EU", 15, {"MAD.EA4", "BCN.EA3", "VLC.EA5", "SEV.EA7", "MAL.EA7", "BIL.EA2", "ZGZ.EA2"}},
      {"NLD", "EU", 10, {"NH", "ZH", "UT", "GLD", "NB", "LIM"}},
      {"BEL", "EU", 6, {"ANT", "OVL", "WVL", "BRU", "LGE"}},
      {"CHE", "EU", 5, {"ZH", "BE", "GE", "VD", "TI"}},
      {"AUT", "EU", 5, {"WIE", "NOE", "STM", "TIR", "OOE"}},
      {"POL", "EU", 6, {"WAW", "KRK", "GDA", "POZ", "WRO"}},
      {"CZE", "EU", 4, {"PRG", "BRN", "OST"}},
      {"SWE", "EU", 5, {"STO", "GBG", "MAL", "UPP"}},
      {"NOR", "EU", 3, {"OSL", "BGO", "TRD"}},
      {"FIN", "EU", 3, {"HEL", "TRE", "OUL"}},
      {"DNK", "EU", 3, {"CPH", "ARH", "ODE"}},
      {"PRT", "EU", 3, {"LIS", "OPO", "FAO"}},
      {"GRC", "EU", 2, {"ATH", "SKG"}},
      {"HUN", "EU", 2, {"BUD", "DEB"}},
      {"JPN", "ASIA", 8, {"TOKYO", "OSAKA", "NAGOYA", "KANTO", "KINKI"}},
      {"IND", "ASIA", 3, {"MUM", "DEL", "BLR", "MAA"}},
      {"THA", "ASIA", 1, {"BKK", "CNX"}},
      {"ISR", "ASIA", 1, {"TLV", "JLM", "HFA"}},
      {"AUS", "OC", 6, {"SYD.NSW", "NCL.NSW", "MEL.VIC", "BNE.QLD", "PER.WA", "ADL.SA"}},
      {"NZL", "OC", 2, {"AKL", "WLG", "CHC"}},
      {"ZAF", "AF", 3, {"GP", "WC", "KZN", "EC"}},
      {"KEN", "AF", 1, {"NBO", "MBA"}},
      {"CUB", "CEAM", 1, {"HAV", "SCU"}},
      {"CRI", "CEAM", 1, {"SJO", "LIB"}},
  };
  return table;
}

// The two rates are in parts per million, so 30'000 is 3% and 5'000 is 0.5%. The usage text states
// the defaults as well and has to be changed with them.
struct Options {
  std::uint64_t size = 1'000'000;
  bool crlf = true;
  std::string key;
  std::uint64_t every = 10'000;  // lines per planted key
  std::uint64_t droppedPpm = 30'000;
  std::uint64_t joinedPpm = 5'000;
  std::uint64_t seed = 20240601;
  std::string out;
};

void usage(std::ostream& out) {
  out << "usage: make_route_table [--size BYTES] [--eol crlf|lf] [--key TEXT [--every LINES]]\n"
         "                        [--dropped PERCENT] [--joined PERCENT] [--seed N] [--out FILE]\n"
         "\n"
         "Writes a route table of exactly BYTES bytes (a number, or with the suffix kB, MB,\n"
         "GB for powers of 1000, KiB, MiB, GiB for powers of 1024; default 1MB) to FILE\n"
         "or standard output: lines 'V CALL.#REGION[.STATE].COUNTRY.CONTINENT', some\n"
         "dropped by the BBS ('#' first), a few edited by hand to hold two routes\n"
         "separated by a comma, and a last line of '#-' filler that makes the size exact.\n"
         "The same arguments give the same bytes.\n"
         "\n"
         "  --eol crlf|lf     line ends (default crlf, as the BBS writes them)\n"
         "  --key TEXT        plant TEXT once in one line of every LINES lines, as the\n"
         "                    region of a one-route line; it stands nowhere else\n"
         "  --every LINES     lines per planted key (default 10000)\n"
         "  --dropped PERCENT lines marked '#' (default 3)\n"
         "  --joined PERCENT  lines with two routes (default 0.5)\n"
         "  --seed N          another table of the same shape (default 20240601)\n"
         "  --out FILE        where to write it (default standard output)\n"
         "\n"
         "A summary (lines, planted keys, bytes) goes to standard error.\n";
}

// As it never returns, parseCount can end in a call to it without a value. std::exit does not
// unwind main, so lines still held in Output's buffer are dropped, while blocks flushed earlier
// stay in the file.
[[noreturn]] void fail(const std::string& text) {
  std::cerr << "make_route_table: " << text << "\n";
  std::exit(kUsageStatus);
}

// Reads leading digits, then takes the whole rest as a unit, so 10KiB gives 10240 and a bare 10
// matches the empty unit with factor 1. A sign or a blank in front leaves no digits and fails.
// Units work for --every and --seed too.
std::uint64_t parseCount(std::string_view text, const char* what) {
  std::uint64_t value = 0;
  std::size_t at = 0;
  if (text.empty()) fail(std::string("empty ") + what);
  while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
    const auto digit = static_cast<std::uint64_t>(text[at] - '0');
    // Tested before the multiplication, because unsigned overflow would wrap silently. With value
    // 1844674407370955161 a digit 5 still passes and gives exactly UINT64_MAX, while a digit 6
    // lowers the limit by one and fails.
    if (value > (UINT64_MAX - digit) / 10) fail(std::string(what) + " too large: " + std::string(text));
    value = value * 10 + digit;
    ++at;
  }
  if (at == 0) fail(std::string("not a number for ") + what + ": " + std::string(text));
  const std::string_view suffix = text.substr(at);
  struct Unit {
    std::string_view name;
    std::uint64_t factor;
  };
  static constexpr Unit kUnits[] = {{"", 1},
                                    {"kB", 1'000},
                                    {"KB", 1'000},
                                    {"MB", 1'000'000},
                                    {"GB", 1'000'000'000},
                                    {"KiB", 1ULL << 10},
                                    {"MiB", 1ULL << 20},
                                    {"GiB", 1ULL << 30}};
  // The match is exact, case included: 10M or 10mb is refused rather than taken for a near unit.
  for (const Unit& unit : kUnits) {
    if (suffix == unit.name) {
      if (value > UINT64_MAX / unit.factor) fail(std::string(what) + " too large: " + std::string(text));
      return value * unit.factor;
    }
  }
  fail(std::string("unknown unit for ") + what + ": " + std::string(text));
}

// A percentage with up to four decimals, as parts per million.
std::uint64_t parsePercent(std::string_view text, const char* what) {
  // Gathers the digits as if there were no point, then pads with zeros to four decimals: 0.5 gives
  // 5, one decimal, three more tens, 5000; 3 has no point and gets four tens, 30000.
  std::uint64_t ppm = 0;
  int decimals = -1;  // none yet; counting after the point
  bool anyDigit = false;
  for (char c : text) {
    if (c == '.' && decimals < 0) {
      decimals = 0;
      continue;
    }
    // A second point lands here too, as it is no digit. The bound on ppm stops long input before
    // it can overflow: at most about ten thousand million gets through, and the four tens of
    // padding still fit in 64 bits.
    if (c < '0' || c > '9' || decimals == 4 || ppm > 1'000'000'000) {
      fail(std::string("not a percentage with up to four decimals for ") + what + ": " + std::string(text));
    }
    ppm = ppm * 10 + static_cast<std::uint64_t>(c - '0');
    anyDigit = true;
    if (decimals >= 0) ++decimals;
  }
  if (!anyDigit) fail(std::string("not a percentage for ") + what + ": " + std::string(text));
  for (int i = decimals < 0 ? 0 : decimals; i < 4; ++i) ppm *= 10;
  if (ppm > 1'000'000) fail(std::string(what) + " above 100%: " + std::string(text));
  return ppm;
}

Options parseOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      usage(std::cout);
      std::exit(0);
    }
    // From here on each option takes a value, so --help had to be handled first. A repeated option
    // overwrites the earlier one.
    if (i + 1 >= argc) fail("missing value after " + std::string(arg));
    const std::string_view value = argv[++i];
    if (arg == "--size") {
      options.size = parseCount(value, "--size");
    } else if (arg == "--eol") {
      if (value != "crlf" && value != "lf") fail("--eol takes crlf or lf");
      options.crlf = value == "crlf";
    } else if (arg == "--key") {
      options.key = value;
    } else if (arg == "--every") {
      options.every = parseCount(value, "--every");
      if (options.every == 0) fail("--every must be at least 1");
    } else if (arg == "--dropped") {
      options.droppedPpm = parsePercent(value, "--dropped");
    } else if (arg == "--joined") {
      options.joinedPpm = parsePercent(value, "--joined");
    } else if (arg == "--seed") {
      options.seed = parseCount(value, "--seed");
    } else if (arg == "--out") {
      options.out = value;
    } else {
      usage(std::cerr);
      std::exit(kUsageStatus);
    }
  }
  // The server reads the key up to the subject's first blank and splits the
  // table at commas and line ends; a quote or an end mark changes the reading.
  for (char c : options.key) {
    if (c == ' ' || c == ',' || c == '"' || c == '\r' || c == '\n' || c == '\0' || c == 0x1A) {
      fail("the key may hold no blank, comma, quote, line end, NUL or Ctrl-Z");
    }
  }
  return options;
}

// Occurrences of `key` in `text`, overlapping ones included, as the server counts.
std::size_t occurrences(std::string_view text, std::string_view key) {
  std::size_t count = 0;
  // Moving on by one place, not by the key's length, is what counts overlaps: AA stands twice in
  // AAA. An empty key would match at every place, so main tests for that before calling.
  for (std::size_t at = text.find(key); at != std::string_view::npos; at = text.find(key, at + 1)) ++count;
  return count;
}

class Generator {
 public:
  explicit Generator(const Options& options) : options_(options), random_(options.seed) {
    for (const Country& country : countries()) totalWeight_ += country.weight;
  }

  // One route: CALL.#REGION[.STATE].COUNTRY.CONTINENT, the region replaced by
  // `region` when one is given.
  void route(std::string& out, std::optional<std::string_view> region) {
    // The repeated entries are weights: four of the eight are QQ, so half the calls begin with it.
    static constexpr const char* kPrefixes[] = {"QQ", "QQ", "QQ", "QQ", "QX", "QZ", "XQ", "ZQ"};
    // Each draw stands in a statement of its own. Two draws in one expression could be evaluated
    // in either order, and the bytes would then depend on the compiler.
    out += kPrefixes[random_.below(std::size(kPrefixes))];
    out += static_cast<char>('0' + random_.below(10));
    const std::uint64_t roll = random_.below(100);
    // Of 100 rolls, 0 to 4 give one letter, 5 to 29 two, and the other 70 three.
    const int letters = roll < 5 ? 1 : roll < 30 ? 2 : 3;
    for (int i = 0; i < letters; ++i) out += static_cast<char>('A' + random_.below(26));

    const Country& country = pickCountry();
    // Drawn even when a key replaces the region, because the state comes from it: LPL.BA with key
    // ZZQRARE becomes #ZZQRARE.BA, while NRW has no dot and leaves just #ZZQRARE.
    const std::string_view place = country.regions[random_.below(country.regions.size())];
    out += ".#";
    if (region) {
      // The key takes the region's place; the state stays.
      out += *region;
      if (const std::size_t dot = place.find('.'); dot != std::string_view::npos) out += place.substr(dot);
    } else {
      out += place;
    }
    out += '.';
    out += country.code;
    out += '.';
    out += country.continent;
  }

  // One line, its end included.
  std::string line(bool planted) {
    std::string text;
    // The draw is taken whatever the rate, and both marks are two characters long. Without a key,
    // another --dropped therefore changes only the marks and leaves routes and line lengths alone.
    const bool dropped = random_.chance(options_.droppedPpm);
    text += dropped ? "# " : "V ";
    if (planted) {
      route(text, options_.key);
    } else {
      route(text, std::nullopt);
      // Only unplanted lines get this draw, so a planted line always holds one route. The second
      // route is appended to the same text.
      if (random_.chance(options_.joinedPpm)) {
        text += ",V ";
        route(text, std::nullopt);
      }
    }
    text += options_.crlf ? "\r\n" : "\n";
    return text;
  }

  // Returned by reference so that main's draws advance the same sequence. With a key, main draws
  // once before the first line, so the table differs from the keyless one of the same seed from
  // the start.
  Random& random() { return random_; }

 private:
  const Country& pickCountry() {
    // pick is below the sum of the weights, so the loop always finds a country. A pick of 5 passes
    // ARG (weight 4), leaves 1, and stops at BRA (weight 8).
    std::uint64_t pick = random_.below(totalWeight_);
    for (const Country& country : countries()) {
      if (pick < country.weight) return country;
      pick -= country.weight;
    }
    return countries().back();
  }

  // A reference, not a copy: the Options must outlive the Generator.
  const Options& options_;
  Random random_;
  std::uint64_t totalWeight_ = 0;
};

class Output {
 public:
  explicit Output(const std::string& path) {
    if (path.empty()) {
      file_ = stdout;
    } else {
      // Binary mode keeps the line ends as given, on which the exact size rests. An existing file
      // is emptied here, which is why main parses all options first.
      file_ = std::fopen(path.c_str(), "wb");
      if (file_ == nullptr) fail("cannot create " + path + ": " + std::strerror(errno));
    }
    // The spare room lets the line that crosses the flush mark be added without moving the buffer.
    buffer_.reserve(kFlushAt + 4096);
  }

  void put(std::string_view bytes) {
    buffer_ += bytes;
    if (buffer_.size() >= kFlushAt) flush();
  }

  // Must be called once, after the last put: there is no destructor to write the rest. Flushing
  // and closing are checked because a full disk may show only then. Standard output is flushed but
  // left open.
  void finish() {
    flush();
    if (std::fflush(file_) != 0 || (file_ != stdout && std::fclose(file_) != 0)) {
      fail(std::string("cannot write the table: ") + std::strerror(errno));
    }
  }

 private:
  static constexpr std::size_t kFlushAt = 1 << 20;

  void flush() {
    if (!buffer_.empty() && std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size()) {
      fail(std::string("cannot write the table: ") + std::strerror(errno));
    }
    buffer_.clear();
  }

  std::FILE* file_ = nullptr;
  std::string buffer_;
};

}  // namespace

int main(int argc, char** argv) {
  const Options options = parseOptions(argc, argv);
  Generator generator(options);
  Output output(options.out);
  const std::string_view key = options.key;
  const std::size_t endLength = options.crlf ? 2 : 1;
  // The filler line needs room for '#' and its end.
  const std::uint64_t minTail = 1 + endLength;
  constexpr int kTries = 1000;

  std::uint64_t remaining = options.size;
  std::uint64_t lines = 0;
  std::uint64_t planted = 0;
  // Within each run of `every` lines, the one that holds the key.
  std::uint64_t plantAt = key.empty() ? UINT64_MAX : generator.random().below(options.every);
  std::string filler;
  while (remaining > 0) {
    const bool plant = !key.empty() && lines % options.every == plantAt;
    std::string text;
    for (int tries = 0;; ++tries) {
      if (tries == kTries) fail("the key is too common to be kept out of the other lines: " + options.key);
      text = generator.line(plant);
      // A planted line must hold the key exactly once. With key EU, a German route would hold it
      // again as the continent, so lines are redrawn until the country lies elsewhere. A key such
      // as a single dot stands in every line and runs out of tries.
      if (key.empty() || occurrences(text, key) == (plant ? 1U : 0U)) break;
    }
    // A line may end the table exactly or must leave room for a filler. With CR LF and 30 bytes
    // left, a 28-byte line would leave 2, too few for the 3 needed, so a 30-byte filler takes its
    // place.
    const bool fits = text.size() == remaining || text.size() + minTail <= remaining;
    if (!fits) {
      // Reached only when the requested size itself is too small, since each accepted line leaves
      // either nothing or enough. It also keeps the subtraction below from wrapping.
      if (remaining < minTail) fail("no room for the last line; ask for a larger size");
      filler = "#";
      filler.append(remaining - minTail, '-');
      filler += options.crlf ? "\r\n" : "\n";
      // The filler is not redrawn, so a key made of its characters, such as two dashes, can only
      // be refused.
      if (!key.empty() && occurrences(filler, key) != 0) fail("the key would stand in the filler line");
      output.put(filler);
      remaining = 0;
      break;
    }
    output.put(text);
    remaining -= text.size();
    if (plant) ++planted;
    ++lines;
    // Draws the place for the next run once this one is full; lines has already been counted up
    // here.
    if (!key.empty() && lines % options.every == 0) plantAt = generator.random().below(options.every);
  }
  // Comes before the summary, so the summary appears only once the table has been written.
  output.finish();
  std::cerr << "make_route_table: " << options.size << " bytes, " << lines << " route lines"
            << (filler.empty() ? "" : " and a filler line");
  if (!key.empty()) std::cerr << ", key " << options.key << " planted in " << planted << " lines";
  std::cerr << "\n";
  return 0;
}
