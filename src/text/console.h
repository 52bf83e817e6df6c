#pragma once

#include <string_view>

namespace vintrel {

/// Writes `text` and a line end to standard output and flushes at once, so
/// that each line is visible before the program goes on, also when redirected.
void WriteOutLine(std::string_view text);
/// Same, on standard error.
void WriteErrLine(std::string_view text);

}  // namespace vintrel
