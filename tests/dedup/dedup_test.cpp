/*
 * Tests the duplicate-line removal: BackupPath naming, SkipDuplicateLines on small cases, a
 * growing index with a huge line, backup replacement, rename failures, and the LineIndex lookup.
 * Each run expects the original text in the .bak file beside the output and the reduced text in
 * the output.
 */
#include "dedup/dedup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/phases.h"
#include "dedup/line_index.h"
#include "platform/path.h"
#include "support/test_support.h"

namespace vintrel {
namespace {

TEST(BackupPathTest, ReplacesTheLastExtensionInTheSameFolder) {
  // One byte over the longest allowed name, so a backup name of the same length cannot exist
  // either.
  const std::string too_long(platform::MaxNameLength() + 1, 'x');
  // "/" stands for the platform's separator.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/logs/day.txt", "/logs/day.bak"},
      {"/logs/day", "/logs/day.bak"},
      {"/logs/day.2019.txt", "/logs/day.2019.bak"},
      {"/logs/day.bak", "/logs/day.bak"},
      {"/lo.gs/day", "/lo.gs/day.bak"},
      {"/logs/" + too_long + ".txt", ""},  // no name beside the output to use
      {"/" + std::string(200, 'a') + "/" + std::string(200, 'b') + "/day.txt",
       "/" + std::string(200, 'a') + "/" + std::string(200, 'b') + "/day.bak"},
  };
  for (const auto& [output, backup] : cases) {
    EXPECT_EQ(BackupPath(test::NativePath(output)), test::NativePath(backup)) << output;
  }
#ifdef _WIN32
  // Drive-letter paths, including the drive-relative D:day.txt, keep their prefix.
  EXPECT_EQ(BackupPath("D:\\logs\\day.txt"), "D:\\logs\\day.bak");
  EXPECT_EQ(BackupPath("D:day.txt"), "D:day.bak");
#endif
}

struct DedupCase {
  const char* name;
  std::string input;
  std::string expected;
};

TEST(SkipDuplicateLinesTest, KeepsEachTrimmedLineOnceInOrderOfFirstOccurrence) {
  // Lines that differ only in leading or trailing spaces and tabs count as one and keep their
  // first spelling, while case still tells lines apart. Every kept line ends in CR LF.
  const std::vector<DedupCase> cases = {
      {"heading only", test::kHeading, test::kReducedHeading},
      {"repeats, white space and case", "A\tx\r\n  A\tx \t\r\nB\tx\r\na\tx\r\nA\tx\r\n", "A\tx\r\nB\tx\r\na\tx\r\n"},
      {"blank lines become one blank", "\r\n   \r\nx\r\n\t\r\n", " \r\nx\r\n"},
      {"empty system name loses its TAB", "\tdate\ttime\r\n", "date\ttime\r\n"},
      {"last line without line end, LF alone", "x\ny\r\nx", "x\r\ny\r\n"},
      {"a lone CR is part of the line", "a\rb\r\na\r\na\rb\r\n", "a\rb\r\na\r\n"},
      {"empty file", "", ""},
  };
  for (const DedupCase& c : cases) {
    // Each case gets a fresh folder, so out.bak never exists beforehand.
    test::TempDir dir;
    test::WriteFile(dir.Path("out.txt"), c.input);
    testing::internal::CaptureStdout();
    EXPECT_TRUE(SkipDuplicateLines(dir.Path("out.txt"))) << c.name;
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "-> Skip duplicate lines...\n  -> Read file...\n  -> Write file...\n");
    EXPECT_EQ(test::ReadFile(dir.Path("out.txt")), c.expected) << c.name;
    EXPECT_EQ(test::ReadFile(dir.Path("out.bak")), c.input) << c.name;
  }
}

// Enough distinct lines to outgrow the index several times, with repeats
// that must be found again after each growth, and a line far longer than
// any buffer.
TEST(SkipDuplicateLinesTest, StaysExactWhenTheIndexGrowsAndLinesAreHuge) {
  test::TempDir dir;
  std::string input, expected;
  const std::string huge(3 * 1024 * 1024 + 17, 'h');
  input += huge + "\r\n";
  expected += huge + "\r\n";
  for (int i = 0; i < 200000; ++i) {
    const std::string line = std::to_string(i);
    input += line + "\r\n";
    expected += line + "\r\n";
    // Every seventh line repeats i / 2, a line already written earlier (for i = 0, the line just
    // written), so it must be dropped; for example, i = 14 repeats "7".
    if (i % 7 == 0) input += std::to_string(i / 2) + "\r\n";
  }
  // This second copy has two trailing spaces, which trimming turns into a repeat of the first
  // line.
  input += huge + "  \r\n";
  test::WriteFile(dir.Path("out"), input);
  testing::internal::CaptureStdout();
  ASSERT_TRUE(SkipDuplicateLines(dir.Path("out")));
  testing::internal::GetCapturedStdout();
  // EXPECT_TRUE on == instead of EXPECT_EQ keeps a failure from printing several megabytes.
  EXPECT_TRUE(test::ReadFile(dir.Path("out")) == expected);
  EXPECT_TRUE(test::ReadFile(dir.Path("out.bak")) == input);
}

TEST(SkipDuplicateLinesTest, ReplacesAnOlderBackupButNeverEmptiesItsOwnFile) {
  test::TempDir dir;
  test::WriteFile(dir.Path("out.txt"), "x\r\nx\r\n");
  test::WriteFile(dir.Path("out.bak"), "older backup");
  testing::internal::CaptureStdout();
  EXPECT_TRUE(SkipDuplicateLines(dir.Path("out.txt")));
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(test::ReadFile(dir.Path("out.bak")), "x\r\nx\r\n");

  // An output named .bak would be its own backup.
  test::WriteFile(dir.Path("merged.bak"), "x\r\nx\r\n");
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  // BackupPath of merged.bak is merged.bak itself, so the run fails at the rename and the file
  // keeps its content.
  EXPECT_FALSE(SkipDuplicateLines(dir.Path("merged.bak")));
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Renaming file failed!\n");
  EXPECT_EQ(test::ReadFile(dir.Path("merged.bak")), "x\r\nx\r\n");
}

TEST(SkipDuplicateLinesTest, FailsWithoutLosingTheMergedFile) {
  test::TempDir dir;
  // Nothing at the output: nothing to rename.
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  EXPECT_FALSE(SkipDuplicateLines(dir.Path("none.txt")));
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Renaming file failed!\n");

  // A folder in the backup's place.
  test::WriteFile(dir.Path("out.txt"), "x\r\n");
  // A folder at out.bak makes the rename fail, and out.txt is left as it was.
  test::MakeFolders(dir.Path("out.bak"));
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  EXPECT_FALSE(SkipDuplicateLines(dir.Path("out.txt")));
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Renaming file failed!\n");
  EXPECT_EQ(test::ReadFile(dir.Path("out.txt")), "x\r\n");
}

TEST(LineIndexTest, FindsOnlyLinesTheComparisonConfirms) {
  LineIndex index;
  ResetLineIndex(index, 0);
  // Every line shares one hash: the comparison alone tells them apart.
  const std::vector<std::string> stored = {"a", "b", "c"};
  for (uint64_t i = 0; i < stored.size(); ++i) {
    const std::string& text = stored[i];
    // FindOrInsertLine returns false when it stores the position as new; the callback receives a
    // stored position and compares that line's text.
    EXPECT_FALSE(FindOrInsertLine(index, 42, i, [&](uint64_t at) { return stored[at] == text; }));
  }
  EXPECT_TRUE(FindOrInsertLine(index, 42, 9, [&](uint64_t at) { return stored[at] == "c"; }));
  EXPECT_EQ(index.count, 3u);
  EXPECT_NE(HashText("a"), HashText("b"));
  // Texts that differ only in length, by one byte, must still hash differently.
  EXPECT_NE(HashText(std::string(16, 'x')), HashText(std::string(17, 'x')));
}

}  // namespace
}  // namespace vintrel
