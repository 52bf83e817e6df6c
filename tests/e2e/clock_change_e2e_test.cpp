// The night the clocks go back: whole runs under several time zones, the
// merged file in the order of the instants, the reduced file as the
// duplicate removal gives it from the merged file.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace vintrel::test {
namespace {

// One entry of a source: where it stands in the night's span of local time,
// in sixtieths of its length (60: where the span ends), and seconds more.
struct Stamp {
  int sixtieths;
  int seconds;
  const char* text;
};

struct Source {
  const char* name;
  std::vector<Stamp> stamps;
};

// A and B log both passes; C logs the span only once (in its second pass, but
// nothing shows it: it is read as the first); D steps back a second now and
// then; E logs the same heartbeat line in both passes.
const std::vector<Source> kSources = {
    {"A", {{-10, 0, "a0"}, {40, 0, "a1"}, {10, 0, "a2"}, {50, 0, "a3"}, {70, 0, "a4"}}},
    {"B", {{50, 0, "b1"}, {20, 0, "b2"}}},
    {"C", {{-5, 0, "c0"}, {30, 0, "c1"}, {65, 0, "c2"}}},
    {"D", {{30, 0, "d1"}, {30, -1, "d2"}, {45, 0, "d3"}, {5, 0, "d4"}, {5, -1, "d5"}}},
    {"E", {{30, 0, "Heartbeat"}, {55, 0, "e1"}, {30, 0, "Heartbeat"}}},
};

// By the instants, where the clocks go back at the span's end.
const std::vector<std::string> kByInstant = {"a0", "c0", "c1", "d1", "d2", "Heartbeat", "a1", "d3", "b1",
                                             "e1", "d4", "d5", "a2", "b2", "Heartbeat", "a3", "c2", "a4"};
// By the local time as written, on every other night.
const std::vector<std::string> kAsWritten = {"a0", "c0", "c1", "d1", "d2", "Heartbeat", "a1",        "a2", "d3",
                                             "d4", "d5", "a3", "b1", "b2", "e1",        "Heartbeat", "c2", "a4"};

struct Night {
  const char* zone;
  const char* day;  // YYYYMMDD
  int startMinute;  // where the span (or the stamps' frame) begins, in minutes of the day
  int length;       // in minutes
  bool goesBack;
};

std::string Stamped(const Night& night, const Stamp& stamp) {
  const int seconds = night.startMinute * 60 + stamp.sixtieths * night.length + stamp.seconds;
  char text[64];
  std::snprintf(text, sizeof text, "%.4s-%.2s-%.2s\t%02d:%02d:%02d", night.day, night.day + 4, night.day + 6,
                seconds / 3600, seconds / 60 % 60, seconds % 60);
  return text;
}

TEST(ClockChangeEndToEndTest, TheRepeatedSpanIsOrderedByInstantOnlyWhereTheClocksGoBack) {
  const std::vector<Night> nights = {
      {"Europe/Berlin", "20191027", 120, 60, true},       // 02:00-03:00 twice
      {"America/New_York", "20191103", 60, 60, true},     // 01:00-02:00 twice
      {"Australia/Lord_Howe", "20190407", 90, 30, true},  // 01:30-02:00 twice
      {"Asia/Tokyo", "20191027", 120, 60, false},         // no daylight saving time
      {"Europe/Berlin", "20190331", 120, 60, false},      // spring forward
      {"Europe/Berlin", "20190524", 120, 60, false},      // an ordinary day
  };
  for (const Night& night : nights) {
#ifdef _WIN32
    // Wine gives a program the zone of the TZ its own process started with,
    // not of the environment it is handed: the test list runs this test
    // once per zone that Wine knows.
    const char* zone = std::getenv("TZ");
    if (zone == nullptr || std::string(zone) != night.zone) continue;
#endif
    SCOPED_TRACE(std::string(night.zone) + " " + night.day);
    TempDir dir;
    for (const Source& source : kSources) {
      std::string log;
      for (const Stamp& stamp : source.stamps) log += Stamped(night, stamp) + "\t" + stamp.text + "\r\n";
      WriteFile(dir.Path(std::string(source.name) + "/" + night.day + ".log"), log);
    }
    const ProcessResult r =
        RunVintrelBinary({dir.root, "0", night.day, "merged.txt"}, {"LC_ALL=C", std::string("TZ=") + night.zone});
    ASSERT_EQ(r.status, 0) << r.out << r.err;

    // Each source's lines come in its own order; the texts name them.
    std::string merged = kHeading;
    std::string reduced = kReducedHeading;
    std::vector<std::size_t> next(kSources.size(), 0);
    for (const std::string& text : night.goesBack ? kByInstant : kAsWritten) {
      for (std::size_t i = 0; i < kSources.size(); ++i) {
        const std::vector<Stamp>& stamps = kSources[i].stamps;
        if (next[i] == stamps.size() || stamps[next[i]].text != text) continue;
        const std::string line =
            std::string(kSources[i].name) + "\t" + Stamped(night, stamps[next[i]++]) + "\t" + text + "\r\n";
        merged += line;
        // The heartbeat an hour later is the same line.
        if (reduced.find(line) == std::string::npos) reduced += line;
        break;
      }
    }
    EXPECT_EQ(ReadFile(dir.Path("merged.bak")), merged);
    EXPECT_EQ(ReadFile(dir.Path("merged.txt")), reduced);
  }
}

}  // namespace
}  // namespace vintrel::test
