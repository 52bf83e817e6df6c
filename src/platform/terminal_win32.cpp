#include "platform/terminal.h"

#include <windows.h>

#include <conio.h>

namespace vintrel::platform {

void WaitForKey() {
  // A scheduled task or a service has no console, and with standard input
  // redirected the run is not interactive: nobody would press a key.
  if (GetConsoleWindow() == nullptr) return;
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  if (input == nullptr || input == INVALID_HANDLE_VALUE || GetConsoleMode(input, &mode) == 0) return;
  // _getch reads raw and without echo and restores the console mode itself.
  const int key = _getch();
  // An arrow or function key comes as two codes; take the second too so it is
  // not left for whoever reads next.
  if (key == 0 || key == 0xE0) _getch();
}

}  // namespace vintrel::platform
