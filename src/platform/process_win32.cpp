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

bool EnvironmentValue(const char* name, std::string& value) {
  const std::wstring wideName = ToWide(name);
  SetLastError(ERROR_SUCCESS);
  const DWORD size = GetEnvironmentVariableW(wideName.c_str(), nullptr, 0);
  if (size == 0) {
    // Set but empty gives 0 as well, with no error.
    if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return false;
    value.clear();
    return true;
  }
  std::wstring wide(size, L'\0');
  const DWORD length = GetEnvironmentVariableW(wideName.c_str(), wide.data(), size);
  if (length == 0 || length >= size) return false;
  wide.resize(length);
  value = ToUtf8(wide);
  return true;
}

}  // namespace vintrel::platform
