#include "app/run.h"

#include <climits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace vintrel {
namespace {

TEST(ParseLayoutNumber, ReadsLikeAtoi) {
  struct Row {
    const char* text;
    int32_t expected;
  };
  const Row rows[] = {
      {"0", 0},         {"1", 1},           {"01", 1},          {"1x", 1},
      {" 1", 1},        {"\t\n 1", 1},      {"x", 0},           {"", 0},
      {"2", 2},         {"-1", -1},         {"+7", 7},          {"- 1", 0},
      {"2147483647", INT32_MAX},            {"2147483648", INT32_MAX},
      {"-2147483648", INT32_MIN},           {"-2147483649", INT32_MIN},
      {"99999999999999999999999", INT32_MAX}, {"-99999999999999999999", INT32_MIN},
  };
  for (const Row& row : rows) EXPECT_EQ(ParseLayoutNumber(row.text), row.expected) << "'" << row.text << "'";
}

bool g_waited = false;

TEST(RunVintrel, FrameworkFailureEndsWithTheEpilogue) {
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

TEST(RunVintrel, UsageNeitherReportsNorWaits) {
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
