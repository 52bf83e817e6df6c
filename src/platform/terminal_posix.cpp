#include "platform/terminal.h"

#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace vintrel::platform {

namespace {

// Read by the signal handler, so plain globals of async-signal-safe types.
int gTty = -1;
struct termios gSaved;

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

void RestoreAndReraise(int signalNumber) {
  if (gTty >= 0) tcsetattr(gTty, TCSANOW, &gSaved);
  ::signal(signalNumber, SIG_DFL);
  ::raise(signalNumber);
}

bool HasDesktopSession() {
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (display != nullptr && *display != '\0') || (wayland != nullptr && *wayland != '\0');
}

PresenceFacts FactsWithTerminal(int tty) {
  PresenceFacts facts;
  facts.desktopVisible = HasDesktopSession();
  // A terminal is seen without a desktop: over ssh, on the text console.
  facts.consoleOnDesktop = false;
  // Without a controlling terminal (cron, CI, a service) nobody could press a key.
  facts.consoleExists = tty >= 0;
  // A background job would be stopped by the terminal (SIGTTOU, SIGTTIN)
  // instead of ending; nobody is at its keyboard anyway.
  facts.inputIsConsole = tty >= 0 && tcgetpgrp(tty) == getpgrp();
  // With standard output in a pipe or a file the prompt is out of sight;
  // only the controlling terminal has a foreground group to ask for.
  facts.outputIsConsole = tty >= 0 && isatty(STDOUT_FILENO) && tcgetpgrp(STDOUT_FILENO) != -1;
  return facts;
}

int OpenTerminal() { return open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC); }

}  // namespace

PresenceFacts GatherPresenceFacts() {
  const int tty = OpenTerminal();
  const PresenceFacts facts = FactsWithTerminal(tty);
  if (tty >= 0) close(tty);
  return facts;
}

void WaitForKey() {
  int tty = OpenTerminal();
  if (!ShouldWaitForKey(FactsWithTerminal(tty)) || tcgetattr(tty, &gSaved) != 0) {
    if (tty >= 0) close(tty);
    return;
  }
  gTty = tty;

  struct sigaction restore = {};
  restore.sa_handler = RestoreAndReraise;
  sigemptyset(&restore.sa_mask);
  struct sigaction previous[sizeof(kSignals) / sizeof(kSignals[0])];
  for (std::size_t i = 0; i < sizeof(kSignals) / sizeof(kSignals[0]); ++i) {
    sigaction(kSignals[i], &restore, &previous[i]);
  }

  struct termios raw = gSaved;
  raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (tcsetattr(tty, TCSANOW, &raw) == 0) {
    char key;
    while (read(tty, &key, 1) < 0 && errno == EINTR) {
    }
    tcsetattr(tty, TCSANOW, &gSaved);
  }

  for (std::size_t i = 0; i < sizeof(kSignals) / sizeof(kSignals[0]); ++i) {
    sigaction(kSignals[i], &previous[i], nullptr);
  }
  gTty = -1;
  close(tty);
}

}  // namespace vintrel::platform
