/*
 * Tests the merge of log sources. A MergeTree built over a table of SourceCursors names the cursor
 * with the earliest entry, breaking ties by the unsigned sub-second number and then by the lowest
 * index. After the winner advances, ReplayMergeTree updates the tree for that one index. A
 * randomised test holds the tree to test::SelectEarliest pass after pass. The MergeFiles tests run
 * whole files through, checking the merged text, the messages for sources that cannot be opened,
 * and the per-source outcomes.
 */
#include "merge/merge.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "app/phases.h"
#include "merge/merge_tree.h"
#include "support/merge_reference.h"
#include "support/test_support.h"

namespace vintrel {
namespace {

// A cursor with only a time on a fixed day and a sub-second. No file is opened, since the tree
// reads only these two fields.
SourceCursor At(int hour, int minute, int second, SubSecond sub = 0) {
  SourceCursor cursor;
  cursor.entryTime = MakeEntryTime(2019, 5, 24, hour, minute, second);
  cursor.subSecond = sub;
  return cursor;
}

// A default cursor has no valid entry time. The cases below show the tree never picks such a
// cursor.
SourceCursor Exhausted() { return SourceCursor(); }

// The tree's first choice among a table of cursors: the earliest time, then
// the smallest sub-second number (as unsigned), then the lowest index.
TEST(MergeTreeTest, ChoosesEarliestThenSmallestSubSecondThenLowestIndex) {
  struct Case {
    std::vector<std::pair<int, SubSecond>> cursors;  // seconds after 09:00:00, sub; -1 = none
    int expected;
  };
  const SubSecond minusOne = ParseSubSecond("-1");
  // Traced for {3600,0} against {3599,999}: 10:00:00 against 09:59:59, so index 1 wins whatever
  // its sub-second. {2,10} against {2,5}: same second, and 5 is smaller than 10.
  const std::vector<Case> cases = {
      {{{-1, 0}}, -1},
      {{{5, 0}}, 0},
      {{{-1, 0}, {-1, 0}, {-1, 0}}, -1},
      {{{-1, 0}, {0, 0}}, 1},
      {{{3, 0}, {1, 0}, {2, 0}}, 1},
      {{{1, 0}, {1, 0}, {1, 0}}, 0},
      {{{3600, 0}, {3599, 999}}, 1},
      {{{2, 10}, {2, 5}}, 1},  // whole numbers, not digits
      // A negative sub-second number is stored as a large unsigned one.
      {{{2, minusOne}, {2, 999}}, 1},
      {{{-1, 0}, {2, 9}, {2, 3}, {-1, 0}, {2, 3}}, 2},
      {{{4, 0}, {-1, 0}, {-1, 0}, {3, 0}}, 3},
      {{{2, 1}, {3, 0}, {2, 0}, {2, 0}}, 2},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    std::vector<SourceCursor> cursors;
    for (auto [seconds, sub] : cases[i].cursors) {
      cursors.push_back(seconds < 0 ? Exhausted() : At(9 + seconds / 3600, seconds / 60 % 60, seconds % 60, sub));
    }
    MergeTree tree;
    BuildMergeTree(tree, cursors);
    // 7 is an answer no case expects. The -1 expected for the all-exhausted cases shows
    // MergeTreeWinner writes -1 when nothing is left.
    int index = 7;
    EXPECT_EQ(MergeTreeWinner(tree, index), cases[i].expected >= 0) << "case " << i;
    EXPECT_EQ(index, cases[i].expected) << "case " << i;
  }
}

// Each later field of a time stamp only counts when the earlier ones are
// equal.
TEST(MergeTreeTest, EachFieldCountsOnlyWhenTheEarlierOnesAreEqual) {
  const EntryTime a = MakeEntryTime(2019, 5, 24, 14, 3, 27);
  const EntryTime later[] = {
      MakeEntryTime(2020, 1, 1, 0, 0, 0),   MakeEntryTime(2019, 6, 1, 0, 0, 0),   MakeEntryTime(2019, 5, 25, 0, 0, 0),
      MakeEntryTime(2019, 5, 24, 15, 0, 0), MakeEntryTime(2019, 5, 24, 14, 4, 0), MakeEntryTime(2019, 5, 24, 14, 3, 28),
  };
  for (const EntryTime& b : later) {
    std::vector<SourceCursor> cursors(2);
    // The later time sits at index 0, so if the tree ignored the differing field and saw a tie,
    // index 0 would win on index and the check would fail.
    cursors[0].entryTime = b;
    cursors[1].entryTime = a;
    MergeTree tree;
    BuildMergeTree(tree, cursors);
    int index = -1;
    ASSERT_TRUE(MergeTreeWinner(tree, index));
    EXPECT_EQ(index, 1) << b.year << "-" << b.month << "-" << b.day << " " << b.hour << ":" << b.minute;
  }
}

// The merge loop's tree must pick exactly the cursor SelectEarliest picks,
// pass after pass, while cursors advance and run dry.
TEST(MergeTreeTest, AlwaysAgreesWithSelectEarliest) {
  // A fixed seed, so a failing round and pass can be reproduced.
  std::mt19937 random(20190524);
  for (int round = 0; round < 300; ++round) {
    // Trees of many sources choose without jumps: both ways are checked.
    const std::size_t n = round % 3 == 0 ? 65 + random() % 240 : 1 + random() % 40;
    // Few distinct values, so that ties on time and sub-second are common.
    auto next_entry = [&](SourceCursor& cursor) {
      // One draw in six leaves the cursor exhausted. An exhausted cursor never wins again, so the
      // sources run dry over the passes.
      if (random() % 6 == 0) {
        cursor = Exhausted();
      } else {
        // 0xFFFFFFFF is what a negative sub-second becomes, so unsigned ordering is exercised
        // alongside ties.
        const uint32_t sub_choices[] = {0, 1, 2, 0xFFFFFFFFu};
        cursor = At(10, static_cast<int>(random() % 3), static_cast<int>(random() % 3), sub_choices[random() % 4]);
      }
    };
    std::vector<SourceCursor> cursors(n);
    for (SourceCursor& cursor : cursors) next_entry(cursor);
    MergeTree tree;
    BuildMergeTree(tree, cursors);
    for (int pass = 0; pass < 200; ++pass) {
      int expected = -1;
      int actual = -1;
      const bool chosen = test::SelectEarliest(cursors, expected);
      ASSERT_EQ(MergeTreeWinner(tree, actual), chosen);
      ASSERT_EQ(actual, expected) << "round " << round << " pass " << pass;
      if (!chosen) break;
      // Only the winner advances, and the tree is replayed for that index alone before the next
      // comparison.
      next_entry(cursors[static_cast<std::size_t>(actual)]);
      ReplayMergeTree(tree, cursors, static_cast<uint32_t>(actual));
    }
  }
}

std::vector<bool> ReadWhole(const std::vector<SourceOutcome>& outcomes) {
  std::vector<bool> flags;
  for (const SourceOutcome& outcome : outcomes) flags.push_back(outcome.readWhole);
  return flags;
}

TEST(MergeFilesTest, InterleavesSourcesWithoutReorderingAnyOfThem) {
  test::TempDir dir;
  // A and C are out of order; their later entries still come after the
  // earlier ones, and a negative sub-second sorts after a positive one.
  test::WriteFile(dir.Path("A/day.log"), "2019-05-24\t10:00:00,0\ta1\r\n2019-05-24\t09:00:00,0\ta2\r\n");
  test::WriteFile(dir.Path("B/day.log"), "heading line\r\n2019-05-24\t09:30:00,0\tb1\r\n\r\n");
  test::WriteFile(dir.Path("C/day.log"), "2019-05-24\t09:30:00,-1\tc1\r\n2019-05-24\t\tc2\r\n");
  std::vector<SourceOutcome> outcomes;
  ASSERT_TRUE(MergeFiles(LogfileNameType::kFolderPerSystem,
                         {dir.Path("A/day.log"), dir.Path("B/day.log"), dir.Path("C/day.log")}, dir.Path("out.txt"), {},
                         outcomes));
  // Traced: at first A offers 10:00, B 09:30 with sub 0, and C 09:30 with sub 0xFFFFFFFF, so B
  // goes first, then C's c1. C's c2 has an empty time, reads as midnight, and wins at once. A then
  // writes a1 and, after it, a2, even though a2 is earlier. B's heading line never reaches the
  // output.
  EXPECT_EQ(test::ReadFile(dir.Path("out.txt")), test::kHeading +
                                                     "B\t2019-05-24\t09:30:00,0\tb1\r\n"
                                                     "C\t2019-05-24\t09:30:00,-1\tc1\r\n"
                                                     "C\t2019-05-24\t\tc2\r\n"
                                                     "A\t2019-05-24\t10:00:00,0\ta1\r\n"
                                                     "A\t2019-05-24\t09:00:00,0\ta2\r\n");
  EXPECT_EQ(ReadWhole(outcomes), (std::vector<bool>{true, true, true}));
}

TEST(MergeFilesTest, UnopenableSourceIsReportedAndLeftOutOfTheMergedList) {
  test::TempDir dir;
  test::WriteFile(dir.Path("A/day.log"), "2019-05-24\t10:00:00,0\ta1\r\n");
  test::MakeFolders(dir.Path("B/day.log"));  // a folder where a file was found
  std::vector<SourceOutcome> outcomes;
  testing::internal::CaptureStderr();
  const bool ok = MergeFiles(LogfileNameType::kFolderPerSystem,
                             {dir.Path("A/day.log"), dir.Path("B/day.log"), dir.Path("C/day.log")}, dir.Path("out.txt"),
                             {}, outcomes);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(ok);
  // One stderr line per unopenable source, in input order, giving the path and the reason. The
  // merge still succeeds because A opened.
  EXPECT_EQ(err, dir.Path("B/day.log") + " : not a file\n" + dir.Path("C/day.log") + " : path not found\n");
  EXPECT_EQ(test::ReadFile(dir.Path("out.txt")), test::kHeading + "A\t2019-05-24\t10:00:00,0\ta1\r\n");
  EXPECT_EQ(ReadWhole(outcomes), (std::vector<bool>{true, false, false}));
}

TEST(MergeFilesTest, EmptyListOrUnwritableOutputFailsWithoutTouchingTheOutput) {
  test::TempDir dir;
  test::WriteFile(dir.Path("out.txt"), "earlier result");
  std::vector<SourceOutcome> outcomes;
  // An empty source list fails before the output is opened, so the earlier content stays.
  EXPECT_FALSE(MergeFiles(LogfileNameType::kFolderPerSystem, {}, dir.Path("out.txt"), {}, outcomes));
  EXPECT_EQ(test::ReadFile(dir.Path("out.txt")), "earlier result");
  test::WriteFile(dir.Path("A/day.log"), "2019-05-24\t10:00:00,0\ta1\r\n");
  EXPECT_FALSE(MergeFiles(LogfileNameType::kFolderPerSystem, {dir.Path("A/day.log")}, dir.Path("missing/out.txt"), {},
                          outcomes));
  // The output's folder is missing, so the merge fails, and the one source is not marked as read
  // whole.
  EXPECT_EQ(ReadWhole(outcomes), std::vector<bool>{false});
}

// Nothing could be read, so nothing was merged: an earlier result stays.
TEST(MergeFilesTest, NoSourceToOpenFailsBeforeTheOutputIsTouched) {
  test::TempDir dir;
  test::WriteFile(dir.Path("out.txt"), "earlier result");
  test::MakeFolders(dir.Path("B/day.log"));
  std::vector<SourceOutcome> outcomes;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(MergeFiles(LogfileNameType::kFolderPerSystem, {dir.Path("A/day.log"), dir.Path("B/day.log")},
                          dir.Path("out.txt"), {}, outcomes));
  // Both sources fail to open, each with its own message in input order. Nothing was merged, so
  // out.txt is not truncated.
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            dir.Path("A/day.log") + " : path not found\n" + dir.Path("B/day.log") + " : not a file\n");
  EXPECT_EQ(test::ReadFile(dir.Path("out.txt")), "earlier result");
}

TEST(MergeFilesTest, SourcesWithoutEntriesGiveTheHeadingAlone) {
  test::TempDir dir;
  test::WriteFile(dir.Path("A/day.log"), "");
  test::WriteFile(dir.Path("B/day.log"), "no entry here\r\nnor\there\r\n");
  test::WriteFile(dir.Path("C/day.log"), " \r\n\t\r\n\r\n");
  // D's ISO stamp puts date and time in one field, so it is no entry.
  test::WriteFile(dir.Path("D/day.log"), "2019-05-24T10:00:00\tISO stamps in one field\tx\r\n");
  std::vector<SourceOutcome> outcomes;
  ASSERT_TRUE(MergeFiles(LogfileNameType::kFolderPerSystem,
                         {dir.Path("A/day.log"), dir.Path("B/day.log"), dir.Path("C/day.log"), dir.Path("D/day.log")},
                         dir.Path("out.txt"), {}, outcomes));
  EXPECT_EQ(test::ReadFile(dir.Path("out.txt")), test::kHeading);
  EXPECT_EQ(ReadWhole(outcomes), (std::vector<bool>{true, true, true, true}));
  // Text of which nothing reached the merged file, as opposed to no text at all.
  std::vector<bool> text_without_entry;
  for (const SourceOutcome& outcome : outcomes) text_without_entry.push_back(outcome.textWithoutEntry);
  // B and D had text but no entry. A is empty and C holds only whitespace and blank lines, which
  // do not count as text.
  EXPECT_EQ(text_without_entry, (std::vector<bool>{false, true, false, true}));
}

}  // namespace
}  // namespace vintrel
