#include "text/text_writer.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "text/byte_tap.h"

namespace vintrel {

namespace {

constexpr std::size_t kShortText = 16;
// Enough for a buffer's worth of borrowed runs, in a few calls at most.
constexpr std::size_t kMaxSpans = 256;

}  // namespace

void TextWriter::Start(platform::FileHandle handle, std::size_t bufferSize) {
  handle_ = handle;
  bufferSize_ = bufferSize;
  buffer_ = std::make_unique_for_overwrite<char[]>(bufferSize);
  end_ = 0;
  position_ = 0;
  error_ = 0;
  tap_ = nullptr;
  behind_.reset();
  borrows_ = platform::WritesSpansAtOnce();
  ForgetSpans();
}

void TextWriter::AttachTap(ByteTap& tap) {
  if (!buffer_) return;
  tap_ = &tap;
  OpenTapReadBack(tap, handle_);
}

void TextWriter::WriteText(std::string_view text) {
  if (!buffer_ || error_ != 0) return;
  const char* data = text.data();
  std::size_t size = text.size();
  // A short text, such as the line end written after every line, costs less
  // copied byte by byte than searched and copied in pieces.
  if (size <= kShortText && bufferSize_ - end_ >= 2 * size) {
    char* out = buffer_.get() + end_;
    for (const char c : text) {
      if (c == '\n') *out++ = '\r';
      *out++ = c;
    }
    end_ = static_cast<std::size_t>(out - buffer_.get());
    return;
  }
  while (size > 0) {
    const void* lf = std::memchr(data, '\n', size);
    if (lf == nullptr) {
      Put(data, size);
      return;
    }
    const std::size_t length = static_cast<std::size_t>(static_cast<const char*>(lf) - data);
    Put(data, length);
    Put("\r\n", 2);
    data += length + 1;
    size -= length + 1;
  }
}

void TextWriter::PutLine(std::string_view firstField, std::string_view rest) {
  Put(firstField.data(), firstField.size());
  Put("\t", 1);
  Put(rest.data(), rest.size());
  Put("\r\n", 2);
}

bool TextWriter::Finish() {
  if (!buffer_) return error_ == 0;
  if (error_ == 0) Flush(true);
  ForgetSpans();
  if (behind_) {
    const int error = behind_->Stop();
    if (error_ == 0) error_ = error;
    behind_.reset();
  }
  return error_ == 0;
}

bool TextWriter::End() {
  const bool written = Finish();
  if (tap_ != nullptr) EndTap(*tap_, !written);
  tap_ = nullptr;
  buffer_.reset();
  bufferSize_ = 0;
  end_ = 0;
  position_ = 0;
  return written;
}

bool TextWriter::Rewind(uint64_t size) {
  if (!buffer_ || tap_ != nullptr || size > Written() || !Finish()) return false;
  int errorCode = 0;
  if (!platform::SetFileSize(handle_, size, errorCode)) {
    error_ = errorCode;
    return false;
  }
  position_ = size;
  return true;
}

void TextWriter::Put(const char* data, std::size_t size) {
  if (size <= bufferSize_ - end_) {
    std::memcpy(buffer_.get() + end_, data, size);
    end_ += size;
    return;
  }
  while (size > 0 && error_ == 0) {
    if (end_ == bufferSize_) {
      Flush(false);
      continue;
    }
    const std::size_t count = std::min(size, bufferSize_ - end_);
    std::memcpy(buffer_.get() + end_, data, count);
    end_ += count;
    data += count;
    size -= count;
  }
}

void TextWriter::Borrow(std::string_view bytes) {
  if (spans_.size() + 2 > kMaxSpans) WriteSpans();
  if (end_ > spanned_) {
    spans_.push_back(platform::ByteSpan{buffer_.get() + spanned_, end_ - spanned_});
    spanned_ = end_;
  }
  spans_.push_back(platform::ByteSpan{bytes.data(), bytes.size()});
  borrowed_ += bytes.size();
}

void TextWriter::DropBorrowed() {
  if (spans_.empty()) return;
  // The buffer keeps what was written before the first borrowed bytes; what
  // came after them would now stand in their place.
  end_ = spans_.front().data == buffer_.get() ? spans_.front().size : 0;
  ForgetSpans();
}

void TextWriter::ForgetSpans() {
  spans_.clear();
  spanned_ = 0;
  borrowed_ = 0;
}

// Writes the spans and the buffer's bytes after them, here and now: the
// borrowed bytes are the caller's only until it goes on.
void TextWriter::WriteSpans() {
  if (error_ == 0) {
    if (end_ > spanned_) spans_.push_back(platform::ByteSpan{buffer_.get() + spanned_, end_ - spanned_});
    int errorCode = 0;
    if (!platform::WriteSpansAt(handle_, position_, spans_.data(), spans_.size(), errorCode)) error_ = errorCode;
  }
  position_ += end_ + borrowed_;
  end_ = 0;
  ForgetSpans();
}

// Hands the filled buffer on for writing and takes an empty one. The last
// buffer of a file that never needed a second one is written here.
void TextWriter::Flush(bool last) {
  if (!spans_.empty()) {
    WriteSpans();
    return;
  }
  if (end_ == 0) return;
  if (!behind_) {
    if (!last) {
      behind_ = std::make_unique<WriteBehind>();
      // No thread to be had (a limit on processes): this thread writes.
      if (!behind_->Start(handle_, tap_, bufferSize_)) behind_.reset();
    }
    if (!behind_) {
      WriteNow();
      return;
    }
  }
  const int error = behind_->Hand(buffer_, end_, position_);
  position_ += end_;
  end_ = 0;
  if (error != 0 && error_ == 0) error_ = error;
}

void TextWriter::WriteNow() {
  int errorCode = 0;
  if (!platform::WriteBytesAt(handle_, position_, buffer_.get(), end_, errorCode)) {
    error_ = errorCode;
  } else if (tap_ != nullptr) {
    try {
      FeedTap(*tap_, buffer_, end_, bufferSize_);
    } catch (const std::bad_alloc&) {
      DropTap(*tap_);
    }
  }
  position_ += end_;
  end_ = 0;
}

}  // namespace vintrel
