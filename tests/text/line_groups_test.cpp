/*
 * Tests LineGroups. Marks and lengths added after Open must come back from Take in the same order
 * across many blocks. A Break, or a line of kMaxLineBytes, must set BrokenAt to the number of
 * lines added before it. After Stop, adds must no longer all be kept.
 */
#include "text/line_groups.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace vintrel {
namespace {

LineGroups::Mark MarkOf(uint64_t line) { return static_cast<LineGroups::Mark>(line * 7 % 5 % 3); }

std::size_t BytesOf(uint64_t line) { return line % 3 == 0 ? LineGroups::kMaxLineBytes - 1 - line : line % 1000; }

TEST(LineGroupsTest, MarksAndLengthsComeBackInOrderAcrossBlocksUntilTheOrderBreaks) {
  LineGroups groups;
  EXPECT_EQ(groups.BrokenAt(), 0u);  // never opened: no group holds
  groups.Open();
  // Once opened and unbroken, BrokenAt reads UINT64_MAX.
  EXPECT_EQ(groups.BrokenAt(), UINT64_MAX);
  constexpr uint64_t kLines = 200000;  // several blocks
  for (uint64_t line = 0; line < kLines; ++line) groups.Add(MarkOf(line), BytesOf(line));
  for (uint64_t line = 0; line < kLines; ++line) {
    std::size_t bytes = 0;
    ASSERT_EQ(groups.Take(bytes), MarkOf(line)) << line;
    ASSERT_EQ(bytes, BytesOf(line)) << line;
  }
  groups.Break();
  groups.Add(LineGroups::kNewGroup, 10);  // ignored
  EXPECT_EQ(groups.BrokenAt(), kLines);
}

TEST(LineGroupsTest, ALineTooLongToMarkBreaksTheOrder) {
  LineGroups groups;
  groups.Open();
  groups.Add(LineGroups::kNewGroup, 10);
  groups.Add(LineGroups::kSameGroup, LineGroups::kMaxLineBytes);
  // The too-long second line breaks the order at its own index, 1.
  EXPECT_EQ(groups.BrokenAt(), 1u);
}

TEST(LineGroupsTest, MarksNoOneReadsDoNotPileUp) {
  LineGroups groups;
  groups.Open();
  for (int line = 0; line < 10; ++line) groups.Add(LineGroups::kNewGroup, 10);
  // From here on no one takes marks, so the million adds below must not all be kept.
  groups.Stop();
  for (int line = 0; line < 1000000; ++line) groups.Add(LineGroups::kSameGroup, 10);
  // The writer stopped at the end of the block it was filling.
  EXPECT_LT(groups.BrokenAt(), 1000000u);
}

}  // namespace
}  // namespace vintrel
