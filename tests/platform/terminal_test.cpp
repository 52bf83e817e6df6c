#include "platform/terminal.h"

#include <gtest/gtest.h>

namespace vintrel::platform {
namespace {

// A failed run waits for a key only when a person sees the prompt and a key
// pressed there reaches it; any one fact missing ends the run at once.
TEST(KeyWaitTest, WaitsOnlyWhenEveryFactHolds) {
  const KeyWaitFacts atTheConsole{true, true, true, true, true};
  EXPECT_TRUE(ShouldWaitForKey(atTheConsole));
  struct Row {
    const char* situation;
    bool KeyWaitFacts::*missing;
  };
  const Row rows[] = {
      {"a scheduled task on a hidden window station", &KeyWaitFacts::desktopVisible},
      {"no console or terminal (a service, cron)", &KeyWaitFacts::consoleExists},
      {"a console of its own that is hidden", &KeyWaitFacts::consoleVisible},
      {"input from a file, or a background job", &KeyWaitFacts::inputIsConsole},
      {"output into a pipe or a file", &KeyWaitFacts::outputIsConsole},
  };
  for (const Row& row : rows) {
    KeyWaitFacts facts = atTheConsole;
    facts.*row.missing = false;
    EXPECT_FALSE(ShouldWaitForKey(facts)) << row.situation;
  }
}

}  // namespace
}  // namespace vintrel::platform
