#pragma once

#include <cstddef>
#include <cstdint>

namespace vintrel {

/// Where the decoding of a UTF-16 byte stream stands between two pieces: a
/// code unit or a surrogate pair may be split by the end of a piece.
struct Utf16Decoder {
  bool bigEndian = false;
  int oddByte = -1;            // the first byte of a unit whose second is still to come
  uint16_t highSurrogate = 0;  // a high surrogate waiting for its low one; 0 when none
};

/// UTF-8 bytes that decoding `size` bytes can give at most, whatever waits.
constexpr std::size_t MaxUtf8Size(std::size_t size) { return size / 2 * 3 + 12; }

/// Decodes the next `size` bytes of UTF-16 at `data` into UTF-8 at `out`,
/// which has room for MaxUtf8Size(size) bytes; returns the bytes written.
/// An unpaired surrogate becomes U+FFFD. With `last`, the stream ends here:
/// what still waits (an odd last byte, a high surrogate) becomes U+FFFD.
std::size_t DecodeUtf16(Utf16Decoder& decoder, const char* data, std::size_t size, bool last, char* out);

}  // namespace vintrel
