#pragma once

namespace vintrel::platform {

/// Waits for one key on the controlling terminal, raw and without echo, and
/// restores the terminal afterwards, also when a signal ends the wait.
/// Returns at once when the process has no controlling terminal or is not in
/// its foreground (a background job).
void WaitForKey();

}  // namespace vintrel::platform
