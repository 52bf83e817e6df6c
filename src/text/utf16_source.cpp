/*
 * Detects a leading byte-order mark, and feeds a UTF-16 file's raw bytes through DecodeUtf16 in
 * pieces sized so that their UTF-8 fits the room the caller offers. Filled(0) marks the end of the
 * file; the next Decode then flushes the decoder and sets ended_.
 */
#include "text/utf16_source.h"

#include <algorithm>
#include <cstring>

namespace vintrel {

ByteOrderMark FindByteOrderMark(const char* data, std::size_t size, std::size_t& length) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(data);
  if (size >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
    length = 3;
    return ByteOrderMark::kUtf8;
  }
  length = 2;
  if (size >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) return ByteOrderMark::kUtf16LittleEndian;
  if (size >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) return ByteOrderMark::kUtf16BigEndian;
  length = 0;
  return ByteOrderMark::kNone;
}

// Example: a 4096-byte buffer gives piece_ = (4084 / 3) * 2 = 2722, and MaxUtf8Size(2722) = 4095,
// which fits.
Utf16Source::Utf16Source(bool bigEndian, std::size_t bufferSize, const char* rest, std::size_t restSize)
    : raw_(std::make_unique_for_overwrite<char[]>(std::max(bufferSize, restSize))),
      end_(restSize),
      // An even piece whose UTF-8 fits the buffer.
      piece_((bufferSize - MaxUtf8Size(0)) / 3 * 2) {
  decoder_.bigEndian = bigEndian;
  std::memcpy(raw_.get(), rest, restSize);
}

void Utf16Source::Filled(std::size_t count) {
  begin_ = 0;
  end_ = count;
  last_ = count == 0;
}

std::size_t Utf16Source::Decode(char* out, std::size_t room) {
  const std::size_t fits = room > MaxUtf8Size(0) ? (room - MaxUtf8Size(0)) / 3 * 2 : 0;
  // When end_ - begin_ is odd and the smallest of the three, its last byte waits in the decoder
  // for the next fill.
  const std::size_t take = std::min({end_ - begin_, piece_, fits});
  const std::size_t size = DecodeUtf16(decoder_, raw_.get() + begin_, take, last_, out);
  begin_ += take;
  if (last_) ended_ = true;
  return size;
}

}  // namespace vintrel
