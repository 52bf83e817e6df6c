#include "app/run.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace vintrel {
namespace {

bool g_waited = false;

TEST(RunVintrelTest, FrameworkFailureEndsWithTheEpilogue) {
  g_waited = false;
  RunHooks hooks{[] { return false; }, [] { g_waited = true; }};
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  int32_t result = RunVintrel({"vintrel", "/nonexistent", "0", "20190524", "out.txt"}, hooks);
  std::string out = testing::internal::GetCapturedStdout();
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(result, 1);
  EXPECT_EQ(err, "Fatal Error: MFC initialization failed\n");
  EXPECT_EQ(out, "Error: 1\nPress any key\n");
  EXPECT_TRUE(g_waited);
}

TEST(RunVintrelTest, UsageNeitherReportsNorWaits) {
  g_waited = false;
  RunHooks hooks{[] { return true; }, [] { g_waited = true; }};
  testing::internal::CaptureStdout();
  int32_t result = RunVintrel({"vintrel", "a", "0", "20190524"}, hooks);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(result, -1);
  EXPECT_EQ(out.find("Error:"), std::string::npos);
  EXPECT_FALSE(g_waited);
}

}  // namespace
}  // namespace vintrel
