#pragma once

namespace vintrel::platform {

/// What decides whether a failed run waits for a key: a person must see the
/// prompt, and a key pressed there must reach the program. Gathered by
/// WaitForKey; a scheduled task, a service, cron, a pipe or a background
/// job lacks one of them.
struct KeyWaitFacts {
  bool desktopVisible = true;    // Windows: the window station is one a person sees
  bool consoleExists = false;    // a console window; on POSIX a controlling terminal
  bool consoleVisible = true;    // Windows: that window is shown
  bool inputIsConsole = false;   // standard input is that console; on POSIX the process is in the terminal's foreground
  bool outputIsConsole = false;  // standard output is that console or terminal, where the prompt stands
};

/// True when the run should wait for a key: every fact holds.
inline bool ShouldWaitForKey(const KeyWaitFacts& facts) {
  return facts.desktopVisible && facts.consoleExists && facts.consoleVisible && facts.inputIsConsole &&
         facts.outputIsConsole;
}

/// Waits for one key, read raw and without echo, and restores the terminal
/// afterwards, also when a signal ends the wait; returns at once unless
/// ShouldWaitForKey holds for the facts of this process.
void WaitForKey();

}  // namespace vintrel::platform
