// Writes a realistic day of log files for the benchmark: N systems, a total
// size, either file-name layout. The same arguments always give the same bytes.
//
//   gen_day_tree --out DIR --systems N --size BYTES [--layout 0|1]
//                [--day YYYYMMDD] [--seed S] [--clock-back 0|1]
//
// With --clock-back 1, the first system's clock is set back an hour a tenth
// into its file, so that the merged time stamps go back once, early in the
// day: the whole day then needs the index of every line.
//
// Every line ends in CR LF. Entries read "date TAB time TAB duration TAB event
// TAB state" with dates as 24.05.2019 and times as 08:15:30,123; each file is
// in time order. About 5 % of the lines are no entries (blank lines, lines
// without TABs, headings) and about 2 % of the entries repeat the line before.
// One summary line goes to standard output, for the runner's sanity check.

#include <algorithm>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace {

// xoshiro256**: the standard library's distributions differ between
// implementations, so the generator draws its own numbers.
struct Random {
  uint64_t s[4];

  explicit Random(uint64_t seed) {
    for (auto& word : s) {
      seed += 0x9E3779B97F4A7C15ULL;
      uint64_t z = seed;
      z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
      z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
      word = z ^ (z >> 31);
    }
  }

  static uint64_t Rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

  uint64_t Next() {
    const uint64_t result = Rotl(s[1] * 5, 7) * 9;
    const uint64_t t = s[1] << 17;
    s[2] ^= s[0];
    s[3] ^= s[1];
    s[1] ^= s[2];
    s[0] ^= s[3];
    s[2] ^= t;
    s[3] = Rotl(s[3], 45);
    return result;
  }

  // Uniform in [lo, hi]; the tiny modulo bias does not matter here.
  uint64_t Range(uint64_t lo, uint64_t hi) { return lo + Next() % (hi - lo + 1); }
  // True with probability per_mille / 1000.
  bool Chance(unsigned per_mille) { return Next() % 1000 < per_mille; }
  template <typename T, std::size_t N>
  const T& Pick(const T (&items)[N]) {
    return items[Next() % N];
  }
};

constexpr const char* kEvents[] = {
    "Conveyor start", "Conveyor stop",     "Valve open",      "Valve close",     "Job finished",   "Job started",
    "Pressure check", "Temperature check", "Door opened",     "Door closed",     "Barcode read",   "Label printed",
    "Recipe loaded",  "Operator login",    "Operator logout", "Axis homed",      "Tool change",    "Heartbeat",
    "Batch complete", "Sensor timeout",    "Pallet arrived",  "Pallet released", "Motor overload", "Backup written",
};

constexpr const char* kStates[] = {"OK", "OK", "OK", "OK", "Running", "Done", "Warning", "Error", "Stopped"};

constexpr const char* kWords[] = {
    "station", "line",   "cell",     "unit",    "order", "lot",    "part",    "value",
    "limit",   "retry",  "queue",    "buffer",  "slot",  "track",  "zone",    "feeder",
    "nominal", "actual", "setpoint", "counter", "shift", "module", "channel", "gate",
};

constexpr const char* kContinuations[] = {
    "    at Station.Step(Cell cell) line ",
    "    caused by: timeout waiting for handshake ",
    "  Parameter dump follows, block ",
    "  -- detail: measured values outside tolerance, sample ",
};

struct Options {
  std::string out;
  uint64_t systems = 8;
  uint64_t size = 100'000'000;
  int layout = 0;
  std::string day = "20190524";
  uint64_t seed = 1;
  bool clockBack = false;
};

struct Totals {
  uint64_t files = 0;
  uint64_t bytes = 0;
  uint64_t lines = 0;
  uint64_t entries = 0;
  uint64_t repeats = 0;
};

[[noreturn]] void Usage(const char* message) {
  std::fprintf(stderr, "gen_day_tree: %s\n", message);
  std::fprintf(stderr,
               "usage: gen_day_tree --out DIR --systems N --size BYTES [--layout 0|1] "
               "[--day YYYYMMDD] [--seed S] [--clock-back 0|1]\n");
  std::exit(2);
}

uint64_t ParseNumber(const char* text) {
  char* end = nullptr;
  const unsigned long long value = std::strtoull(text, &end, 10);
  if (end == text || *end != '\0') Usage("not a number");
  return value;
}

Options ParseOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view name = argv[i];
    if (i + 1 >= argc) Usage("option without value");
    const char* value = argv[++i];
    if (name == "--out")
      options.out = value;
    else if (name == "--systems")
      options.systems = ParseNumber(value);
    else if (name == "--size")
      options.size = ParseNumber(value);
    else if (name == "--layout")
      options.layout = static_cast<int>(ParseNumber(value));
    else if (name == "--day")
      options.day = value;
    else if (name == "--seed")
      options.seed = ParseNumber(value);
    else if (name == "--clock-back")
      options.clockBack = ParseNumber(value) != 0;
    else
      Usage("unknown option");
  }
  if (options.out.empty()) Usage("--out is required");
  if (options.systems == 0) Usage("--systems must be at least 1");
  if (options.layout != 0 && options.layout != 1) Usage("--layout is 0 or 1");
  if (options.day.size() != 8 ||
      !std::all_of(options.day.begin(), options.day.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    Usage("--day is YYYYMMDD");
  }
  return options;
}

// Large blocks straight to the file; the tree may be gigabytes.
struct Writer {
  std::FILE* file = nullptr;
  std::string pending;
  uint64_t bytes = 0;

  void Line(std::string_view text) {
    pending.append(text);
    pending.append("\r\n");
    bytes += text.size() + 2;
    if (pending.size() >= (1u << 20)) Flush();
  }
  void Flush() {
    if (!pending.empty() && std::fwrite(pending.data(), 1, pending.size(), file) != pending.size()) {
      std::perror("gen_day_tree: write");
      std::exit(1);
    }
    pending.clear();
  }
};

// Decimal digits of `value`, padded with zeros to `width`.
void AppendNumber(std::string& text, uint64_t value, int width) {
  char digits[20];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  for (int i = count; i < width; ++i) text.push_back('0');
  while (count > 0) text.push_back(digits[--count]);
}

// Text of the fields after the time, so that the whole line is near `length`.
void AppendRest(Random& random, std::string& line, std::size_t length, uint64_t sequence) {
  const uint64_t duration_ms = random.Chance(700) ? random.Range(0, 999) : random.Range(1000, 600'000);
  AppendNumber(line, duration_ms / 1000, 1);
  line.push_back('.');
  AppendNumber(line, duration_ms % 1000, 3);
  line.push_back('\t');
  line.append(random.Pick(kEvents));
  line.push_back(' ');
  // The entry's number in its file: no two entries of a file are the same
  // by chance, so the repeats counted are all there are, however large the day.
  AppendNumber(line, sequence, 5);
  // A line cut short to its length keeps its number whole.
  const std::size_t numbered = line.size();
  const char* state = random.Pick(kStates);
  const std::size_t tail = 1 + std::strlen(state);
  while (line.size() + tail < length) {
    line.push_back(' ');
    line.append(random.Pick(kWords));
    if (random.Chance(300)) {
      line.push_back('=');
      AppendNumber(line, random.Range(0, 9999), 1);
    }
  }
  if (line.size() + tail > length && line.size() > 40) {
    line.resize(std::max<std::size_t>({40, numbered, length - tail}));
  }
  line.push_back('\t');
  line.append(state);
}

// Line length without CR LF: 30 to 298 bytes, most near 110.
std::size_t DrawLength(Random& random) {
  if (random.Chance(30)) return static_cast<std::size_t>(random.Range(190, 298));
  return static_cast<std::size_t>(28 + random.Range(0, 52) + random.Range(0, 52) + random.Range(0, 52));
}

void WriteSource(const Options& options, uint64_t index, uint64_t target, const std::string& system,
                 const std::filesystem::path& path, Totals& totals) {
  Random random(options.seed * 1'000'003 + index);
  Writer writer;
  writer.file = std::fopen(path.string().c_str(), "wb");
  if (writer.file == nullptr) {
    std::perror(("gen_day_tree: " + path.string()).c_str());
    std::exit(1);
  }
  std::vector<char> stream_buffer(1 << 16);
  std::setvbuf(writer.file, stream_buffer.data(), _IOFBF, stream_buffer.size());

  const std::string date = options.day.substr(6, 2) + "." + options.day.substr(4, 2) + "." + options.day.substr(0, 4);
  // Some systems stamp whole seconds, some tens of milliseconds, some
  // milliseconds: the coarse ones often share a stamp with another system.
  static constexpr uint64_t kGrains[] = {1000, 10, 1};
  const uint64_t grain = kGrains[index % 3];
  constexpr uint64_t kDayMs = 86'400'000;
  const uint64_t expected_lines = std::max<uint64_t>(1, target / 112);
  const uint64_t step = std::max<uint64_t>(1, kDayMs / expected_lines);
  uint64_t now = random.Range(0, step);
  constexpr uint64_t kHourMs = 3'600'000;
  bool setBack = false;

  std::string line;
  std::string previous_entry;
  uint64_t lines = 0;
  uint64_t entries = 0;
  uint64_t repeats = 0;

  writer.Line("Log of " + system + " for " + date);
  writer.Line("Date\tTime\tDuration\tEvent\tState");
  lines += 2;

  while (writer.bytes < target) {
    if (random.Chance(50)) {
      const unsigned kind = static_cast<unsigned>(random.Range(0, 9));
      line.clear();
      if (kind < 4) {
        // blank: empty, or white space only
        if (kind == 3) line = "   ";
      } else if (kind < 8) {
        line.append(random.Pick(kContinuations));
        AppendNumber(line, random.Range(1, 9999), 1);
      } else if (kind == 8) {
        line = "*** " + system + " restarted, log continues ***";
      } else {
        line = "Date\tTime\tDuration\tEvent\tState";
      }
      writer.Line(line);
      ++lines;
      continue;
    }
    if (!previous_entry.empty() && random.Chance(20)) {
      writer.Line(previous_entry);
      ++lines;
      ++entries;
      ++repeats;
      continue;
    }

    if (options.clockBack && index == 0 && !setBack && writer.bytes >= target / 10) {
      now = now > kHourMs ? now - kHourMs : 0;
      setBack = true;
    }
    now += random.Range(0, 2 * step);
    const uint64_t stamp = std::min(kDayMs - 1, now / grain * grain);
    line.assign(date);
    line.push_back('\t');
    AppendNumber(line, stamp / 3'600'000, 2);
    line.push_back(':');
    AppendNumber(line, stamp / 60'000 % 60, 2);
    line.push_back(':');
    AppendNumber(line, stamp / 1000 % 60, 2);
    line.push_back(',');
    AppendNumber(line, stamp % 1000, 3);
    line.push_back('\t');
    AppendRest(random, line, DrawLength(random), entries + 1);
    writer.Line(line);
    previous_entry = line;
    ++lines;
    ++entries;
  }
  writer.Flush();
  if (std::fclose(writer.file) != 0) {
    std::perror("gen_day_tree: close");
    std::exit(1);
  }
  totals.files += 1;
  totals.bytes += writer.bytes;
  totals.lines += lines;
  totals.entries += entries;
  totals.repeats += repeats;
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = ParseOptions(argc, argv);
  const std::filesystem::path base = options.out;
  std::error_code error;
  std::filesystem::create_directories(base, error);
  if (error) {
    std::fprintf(stderr, "gen_day_tree: %s: %s\n", options.out.c_str(), error.message().c_str());
    return 1;
  }

  // Sizes vary by up to a quarter around the mean, scaled to the total.
  Random sizes(options.seed);
  std::vector<uint64_t> weights(options.systems);
  uint64_t weight_sum = 0;
  for (auto& weight : weights) {
    weight = sizes.Range(750, 1250);
    weight_sum += weight;
  }

  const int width = std::max(3, static_cast<int>(std::to_string(options.systems).size()));
  Totals totals;
  for (uint64_t i = 0; i < options.systems; ++i) {
    std::string system = "SYS-";
    AppendNumber(system, i + 1, width);
    std::filesystem::path path;
    if (options.layout == 0) {
      std::filesystem::create_directories(base / system, error);
      if (error) {
        std::fprintf(stderr, "gen_day_tree: %s\n", error.message().c_str());
        return 1;
      }
      path = base / system / (options.day + ".log");
    } else {
      path = base / (options.day + " - " + system + ".log");
    }
    const uint64_t target = static_cast<uint64_t>(static_cast<long double>(options.size) * weights[i] / weight_sum);
    WriteSource(options, i, target, system, path, totals);
  }
  std::printf("files=%" PRIu64 " bytes=%" PRIu64 " lines=%" PRIu64 " entries=%" PRIu64 " repeats=%" PRIu64 "\n",
              totals.files, totals.bytes, totals.lines, totals.entries, totals.repeats);
  return 0;
}
