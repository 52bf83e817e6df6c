#include "platform/process.h"

namespace vintrel::platform {

bool InitializeFramework() { return true; }

}  // namespace vintrel::platform
