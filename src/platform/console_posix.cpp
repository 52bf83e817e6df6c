/*
 * Writes the text's bytes to the C stream unchanged, adds a newline and flushes, so each call puts
 * out one whole line at once.
 */
#include "platform/console.h"

#include <cstdio>

namespace vintrel::platform {

namespace {

void WriteLine(std::FILE* stream, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fputc('\n', stream);
  std::fflush(stream);
}

}  // namespace

void WriteOutLine(std::string_view text) { WriteLine(stdout, text); }

void WriteErrLine(std::string_view text) { WriteLine(stderr, text); }

}  // namespace vintrel::platform
