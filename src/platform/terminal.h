#pragma once

namespace vintrel::platform {

/// What tells whether a person is there to see how a failed run ends: whether
/// it shows a message box, and whether it prompts for a key and waits. A
/// scheduled task, a service, cron, a pipe or a background job lacks some.
struct PresenceFacts {
  bool desktopVisible =
      true;  // a person sees the desktop: Windows' window station is visible; on POSIX a desktop session
  bool consoleOnDesktop =
      true;  // the console is a window on that desktop (Windows); a POSIX terminal is seen without one
  bool consoleExists = false;    // a console window; on POSIX a controlling terminal
  bool consoleVisible = true;    // Windows: that window is shown
  bool inputIsConsole = false;   // standard input is that console; on POSIX the process is in the terminal's foreground
  bool outputIsConsole = false;  // standard output is that console or terminal, where the prompt stands
};

/// True when a failed run should prompt for a key and wait: a person sees the
/// prompt, and a key pressed there reaches the program.
inline bool ShouldWaitForKey(const PresenceFacts& facts) {
  return (facts.desktopVisible || !facts.consoleOnDesktop) && facts.consoleExists && facts.consoleVisible &&
         facts.inputIsConsole && facts.outputIsConsole;
}

/// True when a failure may be shown in a message box: only a desktop that a
/// person sees has someone to close it.
inline bool ShouldShowMessageBox(const PresenceFacts& facts) { return facts.desktopVisible; }

/// The facts of this process.
PresenceFacts GatherPresenceFacts();

/// Waits for one key, read raw and without echo, and restores the terminal
/// afterwards, also when a signal ends the wait; returns at once unless
/// ShouldWaitForKey holds for the facts of this process.
void WaitForKey();

}  // namespace vintrel::platform
