#pragma once

#include <cstddef>
#include <memory>

#include "text/utf16.h"

namespace vintrel {

/// The byte-order mark a text may begin with, as the programs that write
/// logs on Windows put one there.
enum class ByteOrderMark { kNone, kUtf8, kUtf16LittleEndian, kUtf16BigEndian };

/// The mark at the start of `data`, and its length in `length`.
ByteOrderMark FindByteOrderMark(const char* data, std::size_t size, std::size_t& length);

/// A UTF-16 file read as UTF-8: its raw bytes wait here and are decoded into
/// the reader's buffer a piece at a time, each piece small enough for its
/// UTF-8 to fit there.
class Utf16Source {
 public:
  /// For a reader's buffer of `bufferSize` bytes; `rest` are the file's bytes
  /// read so far after the mark.
  Utf16Source(bool bigEndian, std::size_t bufferSize, const char* rest, std::size_t restSize);

  /// True when every raw byte has been decoded; RawSpace then takes more.
  bool Empty() const { return begin_ == end_; }

  /// Where the next raw bytes are read to, at most RawSpaceSize of them.
  char* RawSpace() { return raw_.get(); }
  std::size_t RawSpaceSize() const { return piece_; }

  /// `count` raw bytes were read to RawSpace; 0 at the end of the file.
  void Filled(std::size_t count);

  /// Decodes the next piece into `out`, no more than fits in `room` bytes
  /// (at least half the reader's buffer); returns the bytes written there,
  /// which may be 0 while the piece held only half a character.
  std::size_t Decode(char* out, std::size_t room);

  /// True once the end of the file was decoded.
  bool Ended() const { return ended_; }

 private:
  Utf16Decoder decoder_;
  std::unique_ptr<char[]> raw_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  std::size_t piece_ = 0;  // raw bytes decoded at a time
  bool last_ = false;      // the file has no bytes after these
  bool ended_ = false;
};

}  // namespace vintrel
