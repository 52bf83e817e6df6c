#pragma once

// Byte classes that no locale changes: the fields of dates, times and
// pictures are ASCII whatever the locale writes around them.

namespace vintrel {

constexpr bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }
constexpr bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr bool IsAsciiPunct(char c) { return c > ' ' && c < 0x7F && !IsAsciiDigit(c) && !IsAsciiLetter(c); }
constexpr char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace vintrel
