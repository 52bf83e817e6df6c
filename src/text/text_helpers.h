#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/compiler.h"

namespace vintrel {

namespace text_locale {

/// The byte classes of the process locale, as AdoptTextLocale reads them;
/// here so that the helpers on every line read them inline.
struct ByteClasses {
  std::array<bool, 256> space{};
  std::array<unsigned char, 256> fold{};
  // Set only for encodings whose trail bytes can look like ASCII.
  bool characterWalk = false;
};

extern ByteClasses gClasses;

std::string_view TrimViewWalking(std::string_view text);
std::size_t FindCharWalking(std::string_view text, char c, std::size_t from);
std::size_t FindLastCharWalking(std::string_view text, char c);

}  // namespace text_locale

/// Reads the process locale's character classes (white space, case mapping,
/// multi-byte lead bytes) once. Call again after the locale changes; until the
/// first call the "C" locale's classes apply.
void AdoptTextLocale();

/// True when byte `c` (below 0x80) is white space in the process locale.
/// Bytes from 0x80 up are never white space.
inline bool IsSpaceByte(unsigned char c) { return text_locale::gClasses.space[c]; }

/// Removes white space at both ends; inner white space stays.
void TrimText(std::string& text);
/// Same as TrimText, for a view: returns the trimmed part of `text`.
VINTREL_ALWAYS_INLINE std::string_view TrimView(std::string_view text) {
  if (text_locale::gClasses.characterWalk) return text_locale::TrimViewWalking(text);
  const char* begin = text.data();
  const char* end = begin + text.size();
  while (begin < end && IsSpaceByte(static_cast<unsigned char>(*begin))) ++begin;
  while (end > begin && IsSpaceByte(static_cast<unsigned char>(end[-1]))) --end;
  return std::string_view(begin, static_cast<std::size_t>(end - begin));
}

/// Trims `folder` and appends the platform's separator unless its last byte
/// is that separator. Returns false (and leaves `folder` empty) when nothing
/// is left after trimming.
bool NormalizeFolder(std::string& folder);

/// Splits `path` into drive (on Windows "D:", else empty), directory (with
/// its trailing separator), file name and extension (from the last ".", dot
/// included). When a folder name on the way, the file name or the extension
/// is longer than a name may be, all four parts are empty.
void SplitPath(std::string_view path, std::string& drive, std::string& dir, std::string& fname, std::string& ext);

/// `path` up to and including its last separator; "" when it has none.
std::string_view FolderOf(std::string_view path);

/// True when `path` stands on its own: it begins at a root (a separator, a
/// share) or names a drive, so no folder goes before it.
bool IsFullPath(std::string_view path);

/// True when `path` names a drive but no folder after it ("E:day.txt",
/// "E:logs\day.txt"): it lies in that drive's current folder. Never where
/// paths have no drives.
bool IsDriveRelative(std::string_view path);

/// First `n` bytes; n beyond the length gives the whole text.
std::string LeftText(std::string_view text, std::size_t n);
/// From `start` to the end; start >= length gives "".
std::string MidText(std::string_view text, std::size_t start);
/// `count` bytes from `start`, clamped to the text.
std::string MidText(std::string_view text, std::size_t start, std::size_t count);

/// A decimal number read the way atoi reads one: white space, an optional
/// sign, then the digits up to the first other byte; 0 without digits;
/// clamped to the 32-bit range.
int32_t ParseDecimal(std::string_view text);

namespace text_search {

constexpr uint64_t kLowBits = 0x7F7F7F7F7F7F7F7Full;

/// The high bit of every byte of the 8 at `p` that equals `c` (and no other
/// bit: no carry runs from one byte into the next).
inline uint64_t BytesEqual(const char* p, char c) {
  uint64_t word;
  std::memcpy(&word, p, sizeof word);
  const uint64_t x = word ^ (0x0101010101010101ull * static_cast<unsigned char>(c));
  return ~(((x & kLowBits) + kLowBits) | x | kLowBits);
}

// Fields on every line (a date, a time) are a few bytes long: one or two
// words read in place cost less than a call that sets up for long texts.
constexpr bool kWordSearch = std::endian::native == std::endian::little;
constexpr std::size_t kWordSearchBytes = 16;

}  // namespace text_search

/// Byte position of the first `c` at or after `from`, walking whole characters;
/// npos when there is none.
VINTREL_ALWAYS_INLINE std::size_t FindChar(std::string_view text, char c, std::size_t from = 0) {
  if (text_locale::gClasses.characterWalk) return text_locale::FindCharWalking(text, c, from);
  if (from >= text.size()) return std::string_view::npos;
  const char* const p = text.data() + from;
  const std::size_t size = text.size() - from;
  if (text_search::kWordSearch && size >= text_search::kWordSearchBytes) {
    if (const uint64_t found = text_search::BytesEqual(p, c)) return from + std::countr_zero(found) / 8;
    if (const uint64_t found = text_search::BytesEqual(p + 8, c)) return from + 8 + std::countr_zero(found) / 8;
  }
  const void* found = std::memchr(p, c, size);
  return found == nullptr ? std::string_view::npos
                          : static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
}
/// Byte position of the last `c`, walking whole characters; npos when there is none.
VINTREL_ALWAYS_INLINE std::size_t FindLastChar(std::string_view text, char c) {
  if (text_locale::gClasses.characterWalk) return text_locale::FindLastCharWalking(text, c);
  const std::size_t size = text.size();
  if (text_search::kWordSearch && size >= 8 && size <= text_search::kWordSearchBytes) {
    // The last word, then the first (they overlap below 16 bytes).
    const std::size_t last = size - 8;
    if (const uint64_t found = text_search::BytesEqual(text.data() + last, c)) {
      return last + (63 - std::countl_zero(found)) / 8;
    }
    if (const uint64_t found = text_search::BytesEqual(text.data(), c)) return (63 - std::countl_zero(found)) / 8;
    return std::string_view::npos;
  }
  return text.rfind(c);
}

/// Byte position of the last path separator, walking whole characters; npos
/// when there is none.
std::size_t FindLastSeparator(std::string_view text);

/// Equality apart from letter case, as the process locale maps single-byte letters.
bool TextEqualsNoCase(std::string_view a, std::string_view b);

}  // namespace vintrel
