#pragma once

#include <string_view>

namespace vintrel::platform {

/// Writes `text` and a line end to standard output and flushes at once, so
/// that each line is visible before the program goes on, also when
/// redirected. Text is UTF-8; a Windows console gets it as the characters
/// they are, a file or a pipe as UTF-8 bytes.
void WriteOutLine(std::string_view text);
/// Same, on standard error.
void WriteErrLine(std::string_view text);

}  // namespace vintrel::platform
