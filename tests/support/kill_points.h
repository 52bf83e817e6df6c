#pragma once

namespace vintrel::test {

/// The status of the program built from kill_points_main.cpp when it ended
/// itself at the chosen call.
inline constexpr int kKilledAtPoint = 99;

}  // namespace vintrel::test
