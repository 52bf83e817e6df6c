#pragma once

// Text at the edge of the Windows platform layer: UTF-8 inside the program,
// UTF-16 for the wide system calls. For *_win32.cpp files only.

#include <string>
#include <string_view>

namespace vintrel::platform {

/// UTF-16 form of UTF-8 `text`; an invalid sequence becomes U+FFFD. "" for
/// empty text and for text of 2 GiB or more.
std::wstring ToWide(std::string_view text);

/// UTF-8 form of UTF-16 `text`; an unpaired surrogate becomes U+FFFD. "" for
/// empty text and for text of 2 Gi units or more.
std::string ToUtf8(std::wstring_view text);

/// The text a wide call fills in: `fill(buffer, size)` returns the units it
/// wrote, or the size the buffer must have (terminator included) when it is
/// too small, or 0 on failure. What it answers can change between two calls
/// (the current folder, say), so it is asked again until the buffer fits.
/// "" on failure.
template <typename Fill>
std::wstring FillGrowing(Fill&& fill) {
  std::wstring text;
  unsigned long size = fill(nullptr, 0);
  for (;;) {
    if (size == 0) return {};
    text.resize(size);
    const unsigned long written = fill(text.data(), size);
    if (written == 0) return {};
    if (written < size) {
      text.resize(written);
      return text;
    }
    size = written;
  }
}

/// The full form of `path` ("/" turned into "\"), made as text: the current
/// folder (or a drive's) put before a path that leaves it out, "." and ".."
/// folded. Every name stays as written, a trailing dot or blank included, as
/// a folder listing gives it. A trailing separator is kept. "" when `path` is
/// empty or the current folder cannot be had.
std::wstring FullPathAsWritten(std::string_view path);

/// `path` as the wide file calls take it whatever its length: its
/// FullPathAsWritten in the "\\?\" form ("\\?\UNC\server\share\..."
/// for a UNC path), which the system takes as it stands. A path already in the
/// "\\?\" or "\\.\" form is only converted. "" when `path` is empty or
/// cannot be made full.
std::wstring ToWidePath(std::string_view path);

}  // namespace vintrel::platform
