#pragma once

#include <string>
#include <vector>

namespace vintrel::platform {

/// Application framework start-up. Nothing to do on POSIX: always true.
bool InitializeFramework();

/// Full path of `program` found on the PATH, or "" when it is not there.
std::string FindProgram(const std::string& program);

/// Starts `argv` (argv[0] a path) detached: own session, standard streams on
/// /dev/null, not waited for. False when it could not be started.
bool StartDetached(const std::vector<std::string>& argv);

/// Runs `argv` with standard input on /dev/null and waits for it to end.
/// False when it could not be started.
bool RunAndWait(const std::vector<std::string>& argv);

/// True when a graphical desktop is reachable (DISPLAY or WAYLAND_DISPLAY set).
bool HasDesktop();

}  // namespace vintrel::platform
