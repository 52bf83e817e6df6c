#pragma once

namespace vintrel::platform {

/// Waits for one key, read raw and without echo, and restores the terminal
/// afterwards, also when a signal ends the wait. Returns at once when nobody
/// could press one: on POSIX without a controlling terminal or outside its
/// foreground (a background job); on Windows without a console, or with
/// standard input not on it (a scheduled task, a redirection).
void WaitForKey();

}  // namespace vintrel::platform
