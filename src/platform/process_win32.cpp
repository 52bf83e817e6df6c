#include "platform/process.h"

#include <windows.h>

#include <shellapi.h>

#include "platform/text_win32.h"

namespace vintrel::platform {

// Nothing to start: console lines reach the console in its own characters
// (see console_win32.cpp), so its code page stays as the user set it.
bool InitializeFramework() { return true; }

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
