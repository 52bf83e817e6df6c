#include "platform/terminal.h"

#include <windows.h>

#include <conio.h>

namespace vintrel::platform {

namespace {

KeyWaitFacts GatherKeyWaitFacts() {
  KeyWaitFacts facts;
  // A scheduled task runs on a window station nobody sees, or with a console
  // of its own that is hidden: a key would never come.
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

}  // namespace

void WaitForKey() {
  if (!ShouldWaitForKey(GatherKeyWaitFacts())) return;
  // _getch reads raw and without echo and restores the console mode itself.
  const int key = _getch();
  // An arrow or function key comes as two codes; take the second too so it is
  // not left for whoever reads next.
  if (key == 0 || key == 0xE0) _getch();
}

}  // namespace vintrel::platform
