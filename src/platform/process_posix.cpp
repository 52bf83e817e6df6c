/*
 * On POSIX, the arguments and environment are already bytes, so each call passes them on as they
 * stand and does no conversion.
 */
#include "platform/process.h"

#include <cstdlib>

namespace vintrel::platform {

bool InitializeFramework() { return true; }

std::vector<std::string> ProgramArguments(int argc, char** argv) { return std::vector<std::string>(argv, argv + argc); }

bool EnvironmentValue(const char* name, std::string& value) {
  const char* text = std::getenv(name);
  if (text == nullptr) return false;
  value = text;
  return true;
}

}  // namespace vintrel::platform
