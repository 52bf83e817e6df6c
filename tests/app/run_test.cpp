/*
 * Checks how RunVintrel ends when the framework fails to start and when the arguments call for
 * usage. Hooks fake the start-up, the console facts and the wait for a key.
 */
#include "app/run.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace vintrel {
namespace {

// Globals, so that the hook lambdas can reach them without captures.
bool g_waited = false;
platform::PresenceFacts g_presence;

platform::PresenceFacts AtTheConsole() { return platform::PresenceFacts{true, true, true, true, true, true}; }

TEST(RunVintrelTest, FrameworkFailureEndsWithTheEpilogue) {
  struct Row {
    const char* situation;
    platform::PresenceFacts presence;
    std::string out;
    bool waits;
  };
  // The same facts as at the console, except that output does not go to a console.
  platform::PresenceFacts piped = AtTheConsole();
  piped.outputIsConsole = false;
  const Row rows[] = {
      {"at the console", AtTheConsole(), "Error: 1\nPress any key\n", true},
      // No prompt where no key is awaited.
      {"output into a file", piped, "Error: 1\n", false},
  };
  for (const Row& row : rows) {
    g_waited = false;
    g_presence = row.presence;
    // With the first hook returning false, start-up fails: the error goes to standard error, the
    // result is 1, and the prompt and wait happen only when output is a console.
    RunHooks hooks{[] { return false; }, [] { return g_presence; }, [] { g_waited = true; }};
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    int32_t result = RunVintrel({"vintrel", "/nonexistent", "0", "20190524", "out.txt"}, hooks);
    std::string out = testing::internal::GetCapturedStdout();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(result, 1) << row.situation;
    EXPECT_EQ(err, "Fatal Error: MFC initialization failed\n") << row.situation;
    EXPECT_EQ(out, row.out) << row.situation;
    EXPECT_EQ(g_waited, row.waits) << row.situation;
  }
}

TEST(RunVintrelTest, UsageNeitherReportsNorWaits) {
  g_waited = false;
  RunHooks hooks{[] { return true; }, AtTheConsole, [] { g_waited = true; }};
  testing::internal::CaptureStdout();
  // With one argument fewer than the run above, the run ends in usage: it returns -1, prints no
  // error line and does not wait.
  int32_t result = RunVintrel({"vintrel", "a", "0", "20190524"}, hooks);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(result, -1);
  EXPECT_EQ(out.find("Error:"), std::string::npos);
  EXPECT_FALSE(g_waited);
}

}  // namespace
}  // namespace vintrel
