/*
 * Keeps one table of byte classes (white space, case folding, whether multi-byte characters must
 * be walked) and builds the trimming, searching, path-splitting, number-parsing and comparing
 * helpers on it. gClasses starts as the "C" table and AdoptTextLocale swaps in the process
 * locale's. When characterWalk is set, each helper steps through whole characters from the front
 * with platform::CharacterLength, so only one-byte characters can match a blank, dot, separator or
 * searched byte. Results are byte positions or views into the caller's text.
 */
#include "text/text_helpers.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <climits>
#include <cstring>

#include "platform/locale.h"
#include "platform/path.h"

namespace vintrel {

namespace {

using TextLocale = text_locale::ByteClasses;

// constexpr so that gClasses can be constinit; blanks are ' ' and the bytes '\t' through '\r', and
// only A to Z fold.
constexpr TextLocale MakeCLocale() {
  TextLocale locale;
  for (int c = 0; c < 256; ++c) {
    locale.space[c] = c == ' ' || (c >= '\t' && c <= '\r');
    locale.fold[c] = static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  }
  return locale;
}

// Precondition pos < text.size(); every caller loops while that holds.
std::size_t CharLength(std::string_view text, std::size_t pos) {
  return static_cast<std::size_t>(platform::CharacterLength(text.data() + pos, text.size() - pos));
}

// Keeps substr from throwing std::out_of_range when start is past the end.
std::size_t ClampStart(std::string_view text, std::size_t start) { return std::min(start, text.size()); }

}  // namespace

namespace text_locale {

// Set at compile time, so helpers run during other files' static initialisation already see the
// "C" classes.
constinit ByteClasses gClasses = MakeCLocale();

}  // namespace text_locale

// Built in a local and assigned once, so readers never see a half-filled table; bytes from 0x80 up
// stay non-blank from the "C" table.
void AdoptTextLocale() {
  TextLocale locale = MakeCLocale();
  for (int c = 0; c < 256; ++c) {
    if (c < 0x80) locale.space[c] = std::isspace(c) != 0;
    // A to Z keep their C folding: some locales map "I" elsewhere.
    if (c < 'A' || c > 'Z') locale.fold[c] = static_cast<unsigned char>(std::tolower(c));
  }
  locale.characterWalk = platform::LocaleNeedsCharacterWalk();
  text_locale::gClasses = locale;
}

// Leading blanks are one-byte characters, so skipping them byte by byte still lands on a character
// start; end then marks the end of the last non-blank character, e.g. "  ab " gives begin 2, end
// 4.
std::string_view text_locale::TrimViewWalking(std::string_view text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  // A trail byte may look like a blank, so only a walk from the front knows
  // where the characters begin.
  while (begin < text.size() && IsSpaceByte(static_cast<unsigned char>(text[begin]))) ++begin;
  end = begin;
  std::size_t pos = begin;
  while (pos < text.size()) {
    const std::size_t length = CharLength(text, pos);
    if (!IsSpaceByte(static_cast<unsigned char>(text[pos]))) end = pos + length;
    pos += length;
  }
  return std::string_view(text.data() + begin, end - begin);
}

// The tail is erased first, so begin, measured from the unchanged front, still holds for the
// second erase.
void TrimText(std::string& text) {
  const std::string_view trimmed = TrimView(text);
  const std::size_t begin = static_cast<std::size_t>(trimmed.data() - text.data());
  text.erase(begin + trimmed.size());
  text.erase(0, begin);
}

bool NormalizeFolder(std::string& folder) {
  TrimText(folder);
  if (folder.empty()) return false;
  // Only the platform's own separator counts here: "D:/logs/" gets its "\".
  if (folder.back() != platform::PathSeparator()) folder.push_back(platform::PathSeparator());
  return true;
}

// With '/' a separator and no drive, "logs/day.tar.gz" gives dir "logs/", fname "day.tar", ext
// ".gz"; the last dot wins.
void SplitPath(std::string_view path, std::string& drive, std::string& dir, std::string& fname, std::string& ext) {
  const std::size_t driveEnd = platform::DriveLength(path);
  std::size_t dirEnd = driveEnd;
  std::size_t dot = std::string_view::npos;
  // The limit holds for each name on the way, not for the folder part as a
  // whole: deep folders are ordinary.
  std::size_t longestFolderName = 0;
  for (std::size_t pos = driveEnd; pos < path.size();) {
    const std::size_t length = text_locale::gClasses.characterWalk ? CharLength(path, pos) : 1;
    if (length == 1 && platform::IsPathSeparator(path[pos])) {
      longestFolderName = std::max(longestFolderName, pos - dirEnd);
      dirEnd = pos + 1;
    } else if (length == 1 && path[pos] == '.') {
      dot = pos;
    }
    pos += length;
  }
  // A last dot inside a folder name ("a.b/c") means no extension: ext is empty and fname runs to
  // the end.
  if (dot == std::string_view::npos || dot < dirEnd) dot = path.size();
  const std::size_t limit = platform::MaxNameLength();
  // The name after the last separator is checked as fname and ext, not as a folder name.
  if (longestFolderName > limit || dot - dirEnd > limit || path.size() - dot > limit) {
    drive.clear();
    dir.clear();
    fname.clear();
    ext.clear();
    return;
  }
  drive.assign(path.substr(0, driveEnd));
  dir.assign(path.substr(driveEnd, dirEnd - driveEnd));
  fname.assign(path.substr(dirEnd, dot - dirEnd));
  ext.assign(path.substr(dot));
}

std::string_view FolderOf(std::string_view path) {
  const std::size_t separator = FindLastSeparator(path);
  return separator == std::string_view::npos ? std::string_view() : path.substr(0, separator + 1);
}

bool IsFullPath(std::string_view path) {
  return platform::DriveLength(path) > 0 || (!path.empty() && platform::IsPathSeparator(path.front()));
}

// "E:" alone counts, and so does "E:x"; "E:\x" does not.
bool IsDriveRelative(std::string_view path) {
  const std::size_t drive = platform::DriveLength(path);
  return drive > 0 && (path.size() == drive || !platform::IsPathSeparator(path[drive]));
}

std::string LeftText(std::string_view text, std::size_t n) { return std::string(text.substr(0, n)); }

std::string MidText(std::string_view text, std::size_t start) {
  return std::string(text.substr(ClampStart(text, start)));
}

std::string MidText(std::string_view text, std::size_t start, std::size_t count) {
  return std::string(text.substr(ClampStart(text, start), count));
}

// Digits stop growing the value once it passes kLimit, so it stays far below the int64 limit;
// "-2147483649" reaches -2147483649 and is clamped to INT32_MIN, and "+" alone gives 0.
int32_t ParseDecimal(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && IsSpaceByte(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  // Past the limit only the clamp matters; stop growing to avoid overflow.
  constexpr int64_t kLimit = int64_t{INT32_MAX} + 1;
  int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    if (value <= kLimit) value = value * 10 + (text[i] - '0');
  }
  if (negative) value = -value;
  return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// A `from` at or past the end gives npos without walking.
std::size_t text_locale::FindCharWalking(std::string_view text, char c, std::size_t from) {
  const std::size_t first = ClampStart(text, from);
  if (first >= text.size()) return std::string_view::npos;
  // Walk from the front even when `from` is later: only that finds the
  // character boundaries.
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t length = CharLength(text, pos);
    if (pos >= first && length == 1 && text[pos] == c) return pos;
    pos += length;
  }
  return std::string_view::npos;
}

std::size_t text_locale::FindLastCharWalking(std::string_view text, char c) {
  std::size_t last = std::string_view::npos;
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t length = CharLength(text, pos);
    if (length == 1 && text[pos] == c) last = pos;
    pos += length;
  }
  return last;
}

// Without multi-byte characters a backward scan finds the last separator at once; otherwise only a
// forward walk knows which bytes start characters.
std::size_t FindLastSeparator(std::string_view text) {
  if (!text_locale::gClasses.characterWalk) {
    for (std::size_t pos = text.size(); pos > 0; --pos) {
      if (platform::IsPathSeparator(text[pos - 1])) return pos - 1;
    }
    return std::string_view::npos;
  }
  std::size_t last = std::string_view::npos;
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t length = CharLength(text, pos);
    if (length == 1 && platform::IsPathSeparator(text[pos])) last = pos;
    pos += length;
  }
  return last;
}

// Equal byte lengths are required first; the character length is taken from `a` and the same bytes
// of `b` are compared at the same offsets.
bool TextEqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  const auto& fold = text_locale::gClasses.fold;
  for (std::size_t pos = 0; pos < a.size();) {
    // A multi-byte character must match exactly: its trail bytes are no letters.
    const std::size_t length = text_locale::gClasses.characterWalk ? CharLength(a, pos) : 1;
    if (length > 1) {
      if (a.compare(pos, length, b, pos, length) != 0) return false;
    } else if (fold[static_cast<unsigned char>(a[pos])] != fold[static_cast<unsigned char>(b[pos])]) {
      return false;
    }
    pos += length;
  }
  return true;
}

}  // namespace vintrel
