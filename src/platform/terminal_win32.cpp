#include "platform/terminal.h"

#include <windows.h>

#include <conio.h>

namespace vintrel::platform {

PresenceFacts GatherPresenceFacts() {
  PresenceFacts facts;
  // A service, or a task run whether the user is logged on or not, has a
  // window station nobody sees: no one would close a box there or press a
  // key. A task in the user's session may have a console that is hidden.
  USEROBJECTFLAGS flags = {};
  facts.desktopVisible =
      GetUserObjectInformationW(GetProcessWindowStation(), UOI_FLAGS, &flags, sizeof(flags), nullptr) &&
      (flags.dwFlags & WSF_VISIBLE) != 0;
  const HWND window = GetConsoleWindow();
  facts.consoleExists = window != nullptr;
  facts.consoleVisible = window != nullptr && IsWindowVisible(window);
  DWORD mode = 0;
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  facts.inputIsConsole = input != nullptr && input != INVALID_HANDLE_VALUE && GetConsoleMode(input, &mode) != 0;
  const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  facts.outputIsConsole = output != nullptr && output != INVALID_HANDLE_VALUE && GetConsoleMode(output, &mode) != 0;
  return facts;
}

void WaitForKey() {
  if (!ShouldWaitForKey(GatherPresenceFacts())) return;
  // _getch reads raw and without echo and restores the console mode itself.
  const int key = _getch();
  // An arrow or function key comes as two codes; take the second too so it is
  // not left for whoever reads next.
  if (key == 0 || key == 0xE0) _getch();
}

}  // namespace vintrel::platform
