#pragma once

#include <string>
#include <vector>

namespace vintrel::platform {

/// Application framework start-up; false when the program cannot run (never
/// on the systems built for).
bool InitializeFramework();

/// The program's arguments in UTF-8, its own name first, from what `main`
/// received (on Windows from the wide command line, which has every
/// character).
std::vector<std::string> ProgramArguments(int argc, char** argv);

/// The value of the environment variable `name` in UTF-8; false when it is
/// not set.
bool EnvironmentValue(const char* name, std::string& value);

}  // namespace vintrel::platform
