#include "platform/process.h"

namespace vintrel::platform {

bool InitializeFramework() { return true; }

std::vector<std::string> ProgramArguments(int argc, char** argv) { return std::vector<std::string>(argv, argv + argc); }

}  // namespace vintrel::platform
