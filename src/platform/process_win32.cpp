#include "platform/process.h"

#include <windows.h>

#include <shellapi.h>

#include "platform/text_win32.h"

namespace vintrel::platform {

bool InitializeFramework() {
  // Console lines are UTF-8, as every text inside the program; without a
  // console (output redirected, a scheduled task) this changes nothing.
  SetConsoleOutputCP(CP_UTF8);
  return true;
}

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  // The narrow arguments are in the ANSI code page and lose what it cannot
  // hold; the wide command line has every character.
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return std::vector<std::string>(argv, argv + argc);
  std::vector<std::string> arguments;
  arguments.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) arguments.push_back(ToUtf8(wide[i]));
  LocalFree(wide);
  return arguments;
}

}  // namespace vintrel::platform
