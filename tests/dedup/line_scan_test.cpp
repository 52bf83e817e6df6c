#include "dedup/line_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

#include "app/phases.h"
#include "dedup/dedup.h"
#include "support/test_support.h"
#include "text/byte_tap.h"
#include "text/text_file.h"

namespace vintrel {
namespace {

// Writes `text` the way the merge writes its file, in pieces of varying size
// through small buffers, with the scan watching.
void WriteWhileScanning(const std::string& path, const std::string& text, DuplicateScan& scan, uint64_t expected,
                        std::mt19937& random, const std::string& reducedFolder = "", const ScanMemory& memory = {}) {
  scan.memory = memory;
  StartDuplicateScan(scan, expected, reducedFolder);
  TextFile file;
  file.SetBufferSize(16 * 1024);
  OpenFailure failure;
  ASSERT_TRUE(file.OpenForWriting(path, failure));
  file.AttachTap(scan.tap);
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t size = std::min<std::size_t>(text.size() - at, random() % 3000 + 1);
    file.WriteText(std::string_view(text).substr(at, size));
    at += size;
  }
  ASSERT_TRUE(file.Close());
  FinishDuplicateScan(scan);
}

// The reduced file by the rules alone, written as plainly as possible: each
// line once, trimmed, in the order of first occurrence.
std::string PlainlyReduced(const std::string& merged) {
  const std::string text = merged.substr(0, merged.find('\x1A'));
  std::unordered_set<std::string> seen;
  std::string reduced;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t lf = text.find('\n', at);
    std::string line = text.substr(at, lf == std::string::npos ? std::string::npos : lf - at);
    if (lf != std::string::npos && !line.empty() && line.back() == '\r') line.pop_back();
    const std::string trimmed(NormalizedLine(line));
    if (seen.insert(trimmed).second) reduced += trimmed + "\r\n";
    at = lf == std::string::npos ? text.size() : lf + 1;
  }
  return reduced;
}

// The reduced file made with the scan's findings against the one made by
// finding the repeats afterwards, from the same merged file, and both against
// the rules.
void ExpectSameAsWithoutScan(const std::string& text, uint64_t expected, std::mt19937& random, const std::string& name,
                             bool reduced) {
  reduced = reduced && test::kWritesUnnamedFiles;
  test::TempDir dir;
  DuplicateScan scan;
  WriteWhileScanning(dir.Path("scanned.txt"), text, scan, expected, random, reduced ? dir.Path() : "");
  EXPECT_TRUE(scan.complete) << name;
  EXPECT_EQ(scan.reduced.IsOpen(), reduced) << name;
  const std::string merged = test::ReadFile(dir.Path("scanned.txt"));
  test::WriteFile(dir.Path("plain.txt"), merged);
  testing::internal::CaptureStdout();
  EXPECT_TRUE(SkipDuplicateLines(dir.Path("scanned.txt"), &scan)) << name;
  EXPECT_TRUE(SkipDuplicateLines(dir.Path("plain.txt"))) << name;
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(test::ReadFile(dir.Path("scanned.txt")), test::ReadFile(dir.Path("plain.txt"))) << name;
  EXPECT_EQ(test::ReadFile(dir.Path("plain.txt")), PlainlyReduced(merged)) << name;
  EXPECT_EQ(test::ReadFile(dir.Path("scanned.bak")), merged) << name;
}

// Both with the reduced file written by the scan and with only its findings.
void ExpectSameAsWithoutScan(const std::string& text, uint64_t expected, std::mt19937& random,
                             const std::string& name) {
  for (const bool reduced : {true, false}) ExpectSameAsWithoutScan(text, expected, random, name, reduced);
}

std::string RandomText(std::mt19937& random, std::size_t lines) {
  // Few letters and much white space, so that lines repeat, trimmed or not.
  static const char kBytes[] = {'a', 'b', ' ', '\t', '\r', 'a', 'b', '\0'};
  std::string text;
  for (std::size_t i = 0; i < lines; ++i) {
    const std::size_t length = random() % 50 == 0 ? random() % 40000 : random() % 6;
    for (std::size_t j = 0; j < length; ++j) text += kBytes[random() % sizeof kBytes];
    text += '\n';
  }
  return text;
}

TEST(DuplicateScanTest, FindsTheSameRepeatsAsTheRemovalItself) {
  std::mt19937 random(7);
  const std::string long_line(70000, 'x');
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"empty", ""},
      {"repeats, white space, blank lines", "A\tx\n  A\tx \t\nB\n\n   \nB\r\n\t\n"},
      {"lone CRs and a CR before the end", "a\rb\na\r\na\rb\n\r\r\n\r"},
      {"last line without LF", "x\ny\nx"},
      {"Ctrl-Z ends the text",
       "a\nb\x1A"
       "a\nc\nb\n"},
      {"Ctrl-Z inside a repeated line",
       "a\nb\nab\x1A"
       "b\n"},
      {"lines longer than every buffer", long_line + "\n" + long_line + " \n" + long_line + "y\n" + long_line},
  };
  for (const auto& [name, text] : cases) ExpectSameAsWithoutScan(text, text.size(), random, name);
  // An index sized for far fewer lines grows several times on the way.
  std::string many;
  for (int i = 0; i < 20000; ++i) many += std::to_string(i % 7000) + (i % 3 == 0 ? " \n" : "\n");
  ExpectSameAsWithoutScan(many, 0, random, "outgrown index");
  // The smallest index is full at its 768th distinct line: here the last
  // line, which no LF ends, so that entering the lines again must take it
  // from the end of the file.
  std::string filled;
  for (int i = 0; i < 767; ++i) filled += std::to_string(i) + "\n";
  for (int i = 0; i < 32; ++i) filled += std::to_string(i) + "\n";
  filled += "767";
  ExpectSameAsWithoutScan(filled, 0, random, "index full at the last line");
  for (int round = 0; round < 30; ++round) {
    ExpectSameAsWithoutScan(RandomText(random, 400), 1000, random, "random " + std::to_string(round));
  }
}

// Texts of the same hash: a weak hash of 256 values, spread over the top bits
// that choose a part and the low bits that tell lines apart in a table.
uint64_t WeakHash(std::string_view text) { return HashText(text) & 0xF00000000000000Full; }

// Lines that repeat, trimmed or not, more distinct ones than the smallest
// index holds, and a last line without LF.
std::string ManyRepeats(std::mt19937& random, std::size_t lines, std::size_t distinct) {
  static const char* const kPads[] = {"", " ", "\t", " \t "};
  std::string text;
  for (std::size_t i = 0; i < lines; ++i) {
    text += std::string(kPads[random() % 4]) + "line " + std::to_string(random() % distinct) + kPads[random() % 4];
    if (random() % 100 == 0) text += std::string(random() % 3000, 'x');
    text += random() % 2 == 0 ? "\r\n" : "\n";
  }
  return text + "line 0 ";
}

TEST(DuplicateScanTest, TinyMemoryLimitGivesTheSameReducedFile) {
  std::mt19937 random(11);
  struct Row {
    const char* name;
    uint64_t (*hash)(std::string_view);
    std::string text;
  };
  const std::vector<Row> rows = {
      {"many repeats", HashText, ManyRepeats(random, 2000, 800)},
      {"many repeats, colliding hashes", WeakHash, ManyRepeats(random, 2000, 800)},
      {"random white space, colliding hashes", WeakHash, RandomText(random, 1000)},
      {"all distinct", HashText, ManyRepeats(random, 1200, 1000000)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    test::TempDir dir;
    ScanMemory memory;
    memory.limit = 4 << 10;
    memory.folder = dir.Path();
    memory.hash = row.hash;
    const std::string expected = PlainlyReduced(row.text);
    // Scanned during the writing, with and without the reduced file written
    // by the scan, and found afterwards from the backup.
    for (const bool reduced : {true, false}) {
      DuplicateScan scan;
      WriteWhileScanning(dir.Path("scanned.txt"), row.text, scan, row.text.size() / 4, random,
                         reduced ? dir.Path() : "", memory);
      EXPECT_TRUE(scan.complete);
      testing::internal::CaptureStdout();
      EXPECT_TRUE(SkipDuplicateLines(dir.Path("scanned.txt"), &scan, memory));
      testing::internal::GetCapturedStdout();
      EXPECT_EQ(test::ReadFile(dir.Path("scanned.txt")), expected);
    }
    test::WriteFile(dir.Path("plain.txt"), row.text);
    testing::internal::CaptureStdout();
    EXPECT_TRUE(SkipDuplicateLines(dir.Path("plain.txt"), nullptr, memory));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(test::ReadFile(dir.Path("plain.txt")), expected);
    // No scratch file outlives its use.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(test::FsPath(dir.Path()))) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"plain.bak", "plain.txt", "scanned.bak", "scanned.txt"}));
  }
}

// Lines of one second, each system writing `distinct` different texts in
// turn, every text twice (once with trailing white space).
std::string OneSecond(const std::string& time, int distinct) {
  std::string text;
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < distinct; ++i) {
      text += "24.05.2019\t" + time + "\tevent " + std::to_string(i) + (round == 0 ? "\r\n" : " \t\r\n");
    }
  }
  return text;
}

// A day in time order of `lines` lines, long enough to reach the scan in
// several of the writer's blocks, with lines of many lengths cut across them:
// some repeat the line before, some hold a CR, some end in one more.
std::string ManySeconds(int lines, int seed) {
  std::string text;
  for (int i = 0; i < lines; ++i) {
    const int second = i / 4;
    char time[16];
    std::snprintf(time, sizeof time, "%02d:%02d:%02d", second / 3600 % 24, second / 60 % 60, second % 60);
    std::string line = "24.05.2019\t" + std::string(time) + "\tevent " + std::to_string((i * seed) % 97) +
                       std::string(static_cast<std::size_t>((i * 7 + seed) % 61), 'x');
    if (i % 13 == 0) line += "\rmiddle";
    if (i % 17 == 0) line += "\r";
    text += line + "\r\n";
    if (i % 5 == 0) text += line + "  \r\n";
  }
  return text;
}

// While the merged time stamps never go back, the scan looks a line up only
// among those of its stamp; a stamp that goes back, a group larger than its
// room, or names that may hide where a line begins, and every line counts
// again. Each way, the reduced file is the one the rules give (names that
// hide where a line begins are a POSIX whole-run test).
TEST(DuplicateScanTest, LinesGroupedByTimeStampGiveTheSameReducedFile) {
  struct Row {
    const char* name;
    std::vector<std::pair<std::string, std::string>> sources;  // folder, text
    uint64_t limit = UINT64_MAX;
  };
  const std::string early =
      "24.05.2019\t08:00:00,100\tstart\r\n24.05.2019\t08:00:00,100\tstart  \r\n"
      "24.05.2019\t08:00:01\tsame\r\n";
  const std::string late = "24.05.2019\t09:00:00\tlater\r\n24.05.2019\t09:00:00\tlater\r\n";
  // After the late lines, the clock went back: these repeat lines of
  // other stamps, written before the order broke.
  const std::string back = late + early + "24.05.2019\t07:00:00\tfirst\r\n" + late;
  const std::vector<Row> rows = {
      {"in time order",
       {{"A", early + late}, {"B", early + OneSecond("08:30:00", 5) + OneSecond("08:40:00", 20) + late}}},
      {"in time order, in many blocks", {{"A", ManySeconds(6000, 1)}, {"B", ManySeconds(6000, 3)}}},
      {"many lines of one stamp", {{"A", OneSecond("08:30:00", 1500)}, {"B", early + OneSecond("08:30:00", 700)}}},
      {"many lines of one stamp, little memory", {{"A", OneSecond("08:30:00", 1500)}, {"B", early}}, 64 << 10},
      {"the clock goes back", {{"A", back}, {"B", early + late}}},
      {"the clock goes back, little memory", {{"A", back + OneSecond("10:00:00", 300)}, {"B", early}}, 4 << 10},
  };
  std::mt19937 random(5);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    test::TempDir dir;
    std::vector<std::string> sources;
    for (const auto& [folder, text] : row.sources) {
      sources.push_back(dir.Path(folder + "/20190524.log"));
      test::WriteFile(sources.back(), text);
    }
    ScanMemory memory;
    memory.limit = row.limit;
    memory.folder = dir.Path();
    for (const bool reduced : {true, false}) {
      DuplicateScan scan;
      scan.memory = memory;
      StartDuplicateScan(scan, 0, reduced ? dir.Path() : "");
      std::vector<SourceOutcome> outcomes;
      testing::internal::CaptureStdout();
      const bool merged = MergeFiles(LogfileNameType::kFolderPerSystem, sources, dir.Path("out.txt"), {}, outcomes,
                                     &scan.tap, {}, "20190524", &scan.groups);
      FinishDuplicateScan(scan);
      testing::internal::GetCapturedStdout();
      ASSERT_TRUE(merged);
      EXPECT_TRUE(scan.complete);
      const std::string mergedText = test::ReadFile(dir.Path("out.txt"));
      testing::internal::CaptureStdout();
      EXPECT_TRUE(SkipDuplicateLines(dir.Path("out.txt"), &scan, memory));
      testing::internal::GetCapturedStdout();
      EXPECT_EQ(test::ReadFile(dir.Path("out.txt")), PlainlyReduced(mergedText)) << reduced;
      EXPECT_EQ(test::ReadFile(dir.Path("out.bak")), mergedText) << reduced;
    }
  }
}

TEST(DuplicateScanTest, FileChangedSinceTheMergeIsDoneTheLongWay) {
  std::mt19937 random(3);
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"a\nb\na\n", "a\r\nb\r\na\r\nc\r\nc\r\n"},  // grown
      {"a\nb\na\n", "abcdefgh\r\n"},               // same size, other lines
  };
  for (const auto& [written, changed] : cases) {
    test::TempDir dir;
    DuplicateScan scan;
    WriteWhileScanning(dir.Path("out.txt"), written, scan, 0, random);
    ASSERT_TRUE(scan.complete);
    test::WriteFile(dir.Path("out.txt"), changed);
    testing::internal::CaptureStdout();
    EXPECT_TRUE(SkipDuplicateLines(dir.Path("out.txt"), &scan));
    testing::internal::GetCapturedStdout();
    test::WriteFile(dir.Path("plain.txt"), changed);
    testing::internal::CaptureStdout();
    EXPECT_TRUE(SkipDuplicateLines(dir.Path("plain.txt")));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(test::ReadFile(dir.Path("out.txt")), test::ReadFile(dir.Path("plain.txt"))) << changed;
  }
}

TEST(DuplicateScanTest, ScanWithoutAWriterIsIncomplete) {
  DuplicateScan scan;
  StartDuplicateScan(scan, 100);
  FinishDuplicateScan(scan);
  EXPECT_FALSE(scan.complete);
}

}  // namespace
}  // namespace vintrel
