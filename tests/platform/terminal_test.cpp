#include "platform/terminal.h"

#include <gtest/gtest.h>

namespace vintrel::platform {
namespace {

// A failed run prompts for a key and waits only when a person sees the
// prompt and a key pressed there reaches it; it shows its message box only
// on a desktop that a person sees. Anything less ends the run at once.
TEST(PresenceTest, WaitsAndShowsTheBoxOnlyForAPersonWhoSeesThem) {
  const PresenceFacts windowsConsole{true, true, true, true, true, true};
  PresenceFacts terminal = windowsConsole;
  terminal.consoleOnDesktop = false;
  struct Row {
    const char* situation;
    PresenceFacts base;
    bool PresenceFacts::*missing;  // null: all facts of `base` hold
    bool waits;
    bool showsBox;
  };
  const Row rows[] = {
      {"a console window on the desktop", windowsConsole, nullptr, true, true},
      {"a scheduled task on a hidden window station, or a service", windowsConsole, &PresenceFacts::desktopVisible,
       false, false},
      {"no console, on the desktop (started without a console window)", windowsConsole, &PresenceFacts::consoleExists,
       false, true},
      {"a console of its own that is hidden", windowsConsole, &PresenceFacts::consoleVisible, false, true},
      {"input from a file", windowsConsole, &PresenceFacts::inputIsConsole, false, true},
      {"output into a pipe or a file", windowsConsole, &PresenceFacts::outputIsConsole, false, true},
      {"a terminal in a desktop session", terminal, nullptr, true, true},
      {"a terminal without a desktop (ssh, the text console)", terminal, &PresenceFacts::desktopVisible, true, false},
      {"cron, a service: no terminal", terminal, &PresenceFacts::consoleExists, false, true},
      {"a background job", terminal, &PresenceFacts::inputIsConsole, false, true},
      {"output into a pipe or a file, on a terminal", terminal, &PresenceFacts::outputIsConsole, false, true},
  };
  for (const Row& row : rows) {
    PresenceFacts facts = row.base;
    if (row.missing != nullptr) facts.*row.missing = false;
    EXPECT_EQ(ShouldWaitForKey(facts), row.waits) << row.situation;
    EXPECT_EQ(ShouldShowMessageBox(facts), row.showsBox) << row.situation;
  }
  // Cron with no desktop either: neither.
  PresenceFacts cron = terminal;
  cron.consoleExists = false;
  cron.inputIsConsole = false;
  cron.outputIsConsole = false;
  cron.desktopVisible = false;
  EXPECT_FALSE(ShouldWaitForKey(cron));
  EXPECT_FALSE(ShouldShowMessageBox(cron));
}

}  // namespace
}  // namespace vintrel::platform
