#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/file.h"
#include "text/write_behind.h"

namespace vintrel {

struct ByteTap;

/// The writing side of a text file: text goes into a large buffer, each LF
/// as CR LF, and full buffers go to the file, from the second one on through
/// a WriteBehind. Writing stops at the first error, which Error keeps.
class TextWriter {
 public:
  /// Starts writing `handle` (borrowed) from its beginning, with buffers of
  /// `bufferSize` bytes.
  void Start(platform::FileHandle handle, std::size_t bufferSize);

  /// Hands every byte written from now on to `tap` once it is in the file.
  void AttachTap(ByteTap& tap);

  /// Writes `text`, each LF as CR LF; nothing is added.
  void WriteText(std::string_view text);

  /// Writes the bytes of `bytes` as they stand (whole lines already ended as
  /// the writer ends them), long ones without copying them where the system
  /// writes many pieces in one call: they must stay as they are until
  /// ReleaseBorrowed (or Finish, End, Rewind). A writer with a tap copies them.
  void WriteBorrowed(std::string_view bytes) {
    if (!buffer_ || error_ != 0) return;
    if (bytes.size() < kBorrowFrom || !borrows_ || tap_ != nullptr) {
      Put(bytes.data(), bytes.size());
      return;
    }
    Borrow(bytes);
  }

  /// Writes out whatever WriteBorrowed left standing in the caller's memory.
  void ReleaseBorrowed() {
    if (!spans_.empty()) WriteSpans();
  }

  /// Forgets the bytes that WriteBorrowed left standing in memory that is
  /// gone, and all written after the first of them: for a file that is to be
  /// thrown away, as it now misses them.
  void DropBorrowed();

  /// Writes `text`, which holds no LF, and then CR LF.
  void WriteLine(std::string_view text) {
    if (!buffer_ || error_ != 0) return;
    // Inline for the line that fits, as nearly every one does.
    if (text.size() + 2 <= bufferSize_ - end_) {
      char* out = buffer_.get() + end_;
      std::memcpy(out, text.data(), text.size());
      out[text.size()] = '\r';
      out[text.size() + 1] = '\n';
      end_ += text.size() + 2;
      return;
    }
    Put(text.data(), text.size());
    Put("\r\n", 2);
  }

  /// Writes `firstField`, a TAB and `rest`, neither holding an LF, and then
  /// CR LF: a line whose first field stands apart, written without putting
  /// the line together first.
  void WriteLine(std::string_view firstField, std::string_view rest) {
    if (!buffer_ || error_ != 0) return;
    // Inline for the line that fits: this is the merge's every line.
    const std::size_t size = firstField.size() + 1 + rest.size();
    if (size + 2 <= bufferSize_ - end_) {
      char* out = buffer_.get() + end_;
      std::memcpy(out, firstField.data(), firstField.size());
      out += firstField.size();
      *out++ = '\t';
      std::memcpy(out, rest.data(), rest.size());
      out += rest.size();
      out[0] = '\r';
      out[1] = '\n';
      end_ += size + 2;
      return;
    }
    PutLine(firstField, rest);
  }

  /// Writes out everything written so far. False when some of it could not be
  /// written.
  bool Finish();

  /// Finishes and ends the tap; the writer is then empty again. False when
  /// some of it could not be written.
  bool End();

  /// Bytes written so far, in the file or on their way to it.
  uint64_t Written() const { return position_ + end_ + borrowed_; }

  /// Writes out everything written so far, then cuts the file to its first
  /// `size` bytes (at most Written) and goes on writing from there. For a
  /// writer without a tap. False when that failed (see Error).
  bool Rewind(uint64_t size);

  /// The first write error number, 0 when none.
  int Error() const { return error_; }

 private:
  // Shorter bytes cost less copied than written from where they stand.
  static constexpr std::size_t kBorrowFrom = 1024;

  void Put(const char* data, std::size_t size);
  void PutLine(std::string_view firstField, std::string_view rest);
  void Borrow(std::string_view bytes);
  void WriteSpans();
  void ForgetSpans();
  void Flush(bool last);
  void WriteNow();

  platform::FileHandle handle_;
  std::unique_ptr<char[]> buffer_;
  std::size_t bufferSize_ = 0;
  std::size_t end_ = 0;    // bytes waiting in the buffer
  uint64_t position_ = 0;  // where the buffer's bytes go in the file
  int error_ = 0;
  ByteTap* tap_ = nullptr;
  std::unique_ptr<WriteBehind> behind_;  // from the second buffer on
  // Borrowed bytes, and the buffer's bytes between them, in file order; the
  // buffer's bytes up to `spanned_` are in them. While there are any, this
  // thread writes the buffer itself.
  bool borrows_ = false;
  std::vector<platform::ByteSpan> spans_;
  std::size_t spanned_ = 0;
  uint64_t borrowed_ = 0;  // bytes in spans_ besides the buffer's
};

}  // namespace vintrel
