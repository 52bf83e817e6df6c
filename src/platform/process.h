#pragma once

namespace vintrel::platform {

/// Application framework start-up. Nothing to do on POSIX: always true.
bool InitializeFramework();

}  // namespace vintrel::platform
