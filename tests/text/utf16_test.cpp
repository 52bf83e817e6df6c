/*
 * Checks the streaming UTF-16 decoder by feeding the same bytes in pieces of every size and in
 * both byte orders, expecting the same UTF-8 each time. Decode keeps one Utf16Decoder across all
 * calls, so a code unit or surrogate pair split between pieces must be carried over. Only the
 * final piece is marked last, so an unpaired high surrogate or an odd byte held back turns into
 * U+FFFD there.
 */
#include "text/utf16.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace vintrel {
namespace {

std::string Decode(const std::string& bytes, bool big_endian, std::size_t piece) {
  Utf16Decoder decoder;
  decoder.bigEndian = big_endian;
  std::string text;
  std::size_t at = 0;
  // A do-while so that even empty input makes one last call with zero bytes. MaxUtf8Size sizes
  // each output buffer, and the count DecodeUtf16 returns trims it.
  do {
    const std::size_t take = std::min(piece, bytes.size() - at);
    const bool last = at + take == bytes.size();
    std::string out(MaxUtf8Size(take), '\0');
    out.resize(DecodeUtf16(decoder, bytes.data() + at, take, last, out.data()));
    text += out;
    at += take;
  } while (at < bytes.size());
  return text;
}

// Little-endian bytes of the given code units.
std::string Le(const std::vector<uint16_t>& units) {
  std::string bytes;
  for (uint16_t unit : units) {
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  }
  return bytes;
}

std::string Be(const std::vector<uint16_t>& units) {
  std::string bytes;
  for (uint16_t unit : units) {
    bytes += static_cast<char>(unit >> 8);
    bytes += static_cast<char>(unit & 0xFF);
  }
  return bytes;
}

TEST(Utf16Test, DecodesToUtf8WhereverThePiecesEnd) {
  struct Row {
    const char* name;
    std::vector<uint16_t> units;
    std::string extra;  // bytes after the units
    std::string utf8;
  };
  const std::vector<Row> rows = {
      {"ascii with CR LF", {'a', '\t', '1', '\r', '\n'}, "", "a\t1\r\n"},
      {"two- and three-byte characters", {0xE9, 0x20AC, 0x7FF, 0x800}, "", "\xC3\xA9\xE2\x82\xAC\xDF\xBF\xE0\xA0\x80"},
      {"a surrogate pair", {'x', 0xD83D, 0xDE00, 'y'}, "", "x\xF0\x9F\x98\x80y"},
      {"a low surrogate alone", {'x', 0xDE00, 'y'}, "", "x\xEF\xBF\xBDy"},
      {"a high surrogate before another unit", {0xD83D, 'y'}, "", "\xEF\xBF\xBDy"},
      {"two high surrogates, then a low one", {0xD83D, 0xD83D, 0xDE00}, "", "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
      {"a high surrogate at the end", {'x', 0xD83D}, "", "x\xEF\xBF\xBD"},
      {"an odd last byte", {'x'}, "y", "x\xEF\xBF\xBD"},
      {"a high surrogate and an odd byte at the end", {0xD83D}, "y", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"NUL and Ctrl-Z pass as they are", {0, 0x1A, 0x1A00}, "", std::string("\0\x1A\xE1\xA8\x80", 5)},
      {"nothing", {}, "", ""},
  };
  for (const Row& row : rows) {
    for (bool big_endian : {false, true}) {
      const std::string bytes = (big_endian ? Be(row.units) : Le(row.units)) + row.extra;
      // Going up to bytes.size() + 1 also covers a piece larger than the whole input, taken in a
      // single last call.
      for (std::size_t piece = 1; piece <= bytes.size() + 1; ++piece) {
        EXPECT_EQ(Decode(bytes, big_endian, piece), row.utf8)
            << row.name << (big_endian ? ", big-endian" : ", little-endian") << ", pieces of " << piece;
      }
    }
  }
}

}  // namespace
}  // namespace vintrel
