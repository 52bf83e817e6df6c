/*
 * Turns UTF-16 bytes, fed in pieces of any size, into UTF-8. A Utf16Decoder carries what may
 * straddle two pieces: the lone first byte of a code unit, and a high surrogate still waiting for
 * its partner. DecodeUtf16 assembles units in the decoder's byte order and passes all but plain
 * ASCII to PutUnit, which pairs surrogates and writes through PutUtf8.
 */
#include "text/utf16.h"

namespace vintrel {

namespace {

constexpr uint32_t kReplacement = 0xFFFD;

char* PutUtf8(char* out, uint32_t code) {
  // Picks the shortest of the four UTF-8 lengths; the values passed in stay within 0x10FFFF, since
  // PutUnit forms at most 0x10000 + (0x3FF << 10) + 0x3FF.
  if (code < 0x80) {
    *out++ = static_cast<char>(code);
  } else if (code < 0x800) {
    *out++ = static_cast<char>(0xC0 | (code >> 6));
    *out++ = static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    *out++ = static_cast<char>(0xE0 | (code >> 12));
    *out++ = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (code & 0x3F));
  } else {
    *out++ = static_cast<char>(0xF0 | (code >> 18));
    *out++ = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    *out++ = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (code & 0x3F));
  }
  return out;
}

bool IsHighSurrogate(uint32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(uint32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

char* PutUnit(Utf16Decoder& decoder, char* out, uint32_t unit) {
  if (decoder.highSurrogate != 0) {
    if (IsLowSurrogate(unit)) {
      // Example: 0xD83D then 0xDE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, which is
      // written as four bytes.
      const uint32_t code = 0x10000 + ((decoder.highSurrogate - 0xD800u) << 10) + (unit - 0xDC00u);
      decoder.highSurrogate = 0;
      return PutUtf8(out, code);
    }
    // A high surrogate followed by anything else is unpaired, so it becomes U+FFFD; the current
    // unit is still handled below on its own.
    out = PutUtf8(out, kReplacement);
    decoder.highSurrogate = 0;
  }
  if (IsHighSurrogate(unit)) {
    decoder.highSurrogate = static_cast<uint16_t>(unit);
    return out;
  }
  return PutUtf8(out, IsLowSurrogate(unit) ? kReplacement : unit);
}

}  // namespace

std::size_t DecodeUtf16(Utf16Decoder& decoder, const char* data, std::size_t size, bool last, char* out) {
  char* const start = out;
  const auto* bytes = reinterpret_cast<const unsigned char*>(data);
  const unsigned char* const end = bytes + size;
  const int first = decoder.bigEndian ? 8 : 0;
  const int second = decoder.bigEndian ? 0 : 8;
  // A byte kept from the previous piece is the first half of this unit, so it takes the first
  // shift.
  if (decoder.oddByte >= 0 && bytes < end) {
    const uint32_t unit = (static_cast<uint32_t>(decoder.oddByte) << first) | (uint32_t{*bytes++} << second);
    decoder.oddByte = -1;
    out = PutUnit(decoder, out, unit);
  }
  for (; end - bytes >= 2; bytes += 2) {
    const uint32_t unit = (uint32_t{bytes[0]} << first) | (uint32_t{bytes[1]} << second);
    // Most log text is ASCII and needs none of the surrogate bookkeeping.
    if (unit < 0x80 && decoder.highSurrogate == 0) {
      *out++ = static_cast<char>(unit);
    } else {
      out = PutUnit(decoder, out, unit);
    }
  }
  // At most one byte can be left here, because the loop consumes whole pairs.
  if (bytes < end) decoder.oddByte = *bytes;
  if (last) {
    if (decoder.highSurrogate != 0) out = PutUtf8(out, kReplacement);
    if (decoder.oddByte >= 0) out = PutUtf8(out, kReplacement);
    decoder.highSurrogate = 0;
    decoder.oddByte = -1;
  }
  return static_cast<std::size_t>(out - start);
}

}  // namespace vintrel
