#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "platform/file.h"
#include "text/line_splitter.h"
#include "text/utf16_source.h"

namespace vintrel {

/// The reading side of a text file: large blocks of the file in a buffer,
/// handed out as lines (see line_splitter.h for where a line ends). Reading
/// stops at the first read error, which Error keeps.
class LineReader {
 public:
  LineReader() = default;
  // The buffer may be the caller's: a moved-from reader lets go of it.
  LineReader(LineReader&& other) noexcept { *this = std::move(other); }
  LineReader& operator=(LineReader&& other) noexcept {
    if (this == &other) return *this;
    handle_ = other.handle_;
    buffer_ = std::exchange(other.buffer_, nullptr);
    owned_ = std::move(other.owned_);
    bufferSize_ = std::exchange(other.bufferSize_, 0);
    begin_ = std::exchange(other.begin_, 0);
    end_ = std::exchange(other.end_, 0);
    atEnd_ = other.atEnd_;
    atMark_ = other.atMark_;
    position_ = other.position_;
    sizeAtOpen_ = other.sizeAtOpen_;
    error_ = other.error_;
    utf16_ = std::move(other.utf16_);
    return *this;
  }

  /// Starts reading `handle` (borrowed) from its beginning, with a buffer of
  /// `bufferSize` bytes: `lent` when given (the caller's, kept while the
  /// reader reads), else one of its own. A line longer than half of it moves
  /// to a larger buffer of its own. `sizeAtOpen`, when known, spares the
  /// read that would only find the end: a read short of what it asked for,
  /// once that much is read, ends the file.
  void Start(platform::FileHandle handle, std::size_t bufferSize, char* lent = nullptr, uint64_t sizeAtOpen = 0);

  /// Reads the byte-order mark the file may begin with: a UTF-8 mark is
  /// passed over, and a UTF-16 one (either byte order) makes the file read as
  /// the same text in UTF-8. For a file of which nothing was read yet.
  void AdoptByteOrderMark();

  /// Appends the next line, without its line end, to `text`. False at the
  /// end of the file, and on a read error.
  bool ReadLineAppend(std::string& text);

  /// Hands out the next line, without its line end, as a view into the
  /// buffer that lasts until the reader is used again. False at the end of
  /// the file, and on a read error.
  bool NextLine(std::string_view& line) {
    // Inline for the line that is whole in the buffer, as nearly every one is.
    if (buffer_ != nullptr && error_ == 0) {
      const char* const buffer = buffer_;
      const char* const lf = FindLineEnd(buffer + begin_, buffer + end_);
      if (lf != nullptr) {
        TakeLineTo(lf, line);
        return true;
      }
    }
    return NextLineAfterReading(line);
  }

  /// Starts loading the bytes that the next line will come from. For a reader
  /// among many whose turn comes rarely: by then its buffer has left the
  /// caches.
  void PrefetchNextLine() const;

  /// The first read error number, 0 when none.
  int Error() const { return error_; }

  /// Bytes of the file read so far, and whether reading found the file's
  /// end (not an end mark before it).
  uint64_t BytesRead() const { return position_; }
  bool ReadToEndOfFile() const { return atEnd_ && !atMark_; }

  /// Lets go of the buffer.
  void Stop();

 private:
  // Hands out the line from begin_ up to the LF at `lf`, without its CR LF.
  void TakeLineTo(const char* lf, std::string_view& line) {
    const char* const buffer = buffer_;
    std::size_t length = static_cast<std::size_t>(lf - buffer) - begin_;
    if (length > 0 && buffer[begin_ + length - 1] == '\r') --length;
    line = std::string_view(buffer + begin_, length);
    begin_ = static_cast<std::size_t>(lf - buffer) + 1;
  }
  bool NextLineAfterReading(std::string_view& line);
  bool ReadMore();
  bool DecodeMore();
  std::ptrdiff_t ReadRaw(char* data, std::size_t size);
  void EndAtShortRead(std::size_t asked, std::size_t got);
  void EndAtMark(std::size_t from, std::size_t to);

  // What handing out a line touches first, in one cache line.
  char* buffer_ = nullptr;  // owned_, or the caller's
  std::size_t begin_ = 0;   // first byte not handed out
  std::size_t end_ = 0;     // end of the valid bytes
  std::size_t bufferSize_ = 0;
  int error_ = 0;
  bool atEnd_ = false;   // end of file (or Ctrl-Z) reached
  bool atMark_ = false;  // Ctrl-Z reached
  platform::FileHandle handle_;
  uint64_t position_ = 0;  // where the next block is read from
  uint64_t sizeAtOpen_ = 0;
  std::unique_ptr<char[]> owned_;
  std::unique_ptr<Utf16Source> utf16_;
};

}  // namespace vintrel
