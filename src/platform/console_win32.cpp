#include "platform/console.h"

#include <windows.h>

#include <cstdio>
#include <string>

#include "platform/text_win32.h"

namespace vintrel::platform {

namespace {

// A console is written in its own characters, whatever its code page, which
// stays as the user set it; anything else gets the UTF-8 bytes, each line
// ended by CR LF as the stream's text mode writes it.
void WriteLine(DWORD which, std::FILE* stream, std::string_view text) {
  const HANDLE handle = GetStdHandle(which);
  DWORD mode = 0;
  if (handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0) {
    std::fflush(stream);
    std::wstring wide = ToWide(text);
    wide += L"\r\n";
    DWORD written = 0;
    WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
    return;
  }
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fputc('\n', stream);
  std::fflush(stream);
}

}  // namespace

void WriteOutLine(std::string_view text) { WriteLine(STD_OUTPUT_HANDLE, stdout, text); }

void WriteErrLine(std::string_view text) { WriteLine(STD_ERROR_HANDLE, stderr, text); }

}  // namespace vintrel::platform
