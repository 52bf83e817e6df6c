#include "text/line_groups.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace vintrel {
namespace {

LineGroups::Mark MarkOf(uint64_t line) { return static_cast<LineGroups::Mark>(line * 7 % 5 % 3); }

TEST(LineGroupsTest, MarksComeBackInOrderAcrossBlocksUntilTheOrderBreaks) {
  LineGroups groups;
  EXPECT_EQ(groups.BrokenAt(), 0u);  // never opened: no group holds
  groups.Open();
  EXPECT_EQ(groups.BrokenAt(), UINT64_MAX);
  constexpr uint64_t kLines = 200000;  // several blocks
  for (uint64_t line = 0; line < kLines; ++line) groups.Add(MarkOf(line));
  for (uint64_t line = 0; line < kLines; ++line) ASSERT_EQ(groups.Take(), MarkOf(line)) << line;
  groups.Break();
  groups.Add(LineGroups::kNewGroup);  // ignored
  EXPECT_EQ(groups.BrokenAt(), kLines);
}

TEST(LineGroupsTest, MarksNoOneReadsDoNotPileUp) {
  LineGroups groups;
  groups.Open();
  for (int line = 0; line < 10; ++line) groups.Add(LineGroups::kNewGroup);
  groups.Stop();
  for (int line = 0; line < 1000000; ++line) groups.Add(LineGroups::kSameGroup);
  // The writer stopped at the end of the block it was filling.
  EXPECT_LT(groups.BrokenAt(), 1000000u);
}

}  // namespace
}  // namespace vintrel
