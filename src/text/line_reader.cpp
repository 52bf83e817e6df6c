#include "text/line_reader.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/compiler.h"
#include "text/line_splitter.h"

namespace vintrel {

void LineReader::Start(platform::FileHandle handle, std::size_t bufferSize, char* lent, uint64_t sizeAtOpen) {
  handle_ = handle;
  sizeAtOpen_ = sizeAtOpen;
  bufferSize_ = bufferSize;
  if (lent != nullptr) {
    owned_.reset();
    buffer_ = lent;
  } else {
    owned_ = std::make_unique_for_overwrite<char[]>(bufferSize);
    buffer_ = owned_.get();
  }
  begin_ = 0;
  end_ = 0;
  atEnd_ = false;
  atMark_ = false;
  position_ = 0;
  error_ = 0;
  utf16_.reset();
}

void LineReader::Stop() {
  owned_.reset();
  buffer_ = nullptr;
  bufferSize_ = 0;
  begin_ = 0;
  end_ = 0;
  utf16_.reset();
}

void LineReader::AdoptByteOrderMark() {
  if (buffer_ == nullptr || error_ != 0 || atEnd_ || end_ != 0 || position_ != 0) return;
  // A tiny buffer (a test's) is made large enough for the mark, and for a
  // few decoded characters.
  constexpr std::size_t kMinBuffer = 64;
  if (bufferSize_ < kMinBuffer) {
    owned_ = std::make_unique_for_overwrite<char[]>(kMinBuffer);
    buffer_ = owned_.get();
    bufferSize_ = kMinBuffer;
  }
  // The first block is read here, before the end mark is looked for: in
  // UTF-16 a byte 0x1A may be half of another character.
  const std::ptrdiff_t count = ReadRaw(buffer_, bufferSize_);
  if (count <= 0) {
    atEnd_ = count == 0;
    return;
  }
  const std::size_t size = static_cast<std::size_t>(count);
  std::size_t length = 0;
  const ByteOrderMark mark = FindByteOrderMark(buffer_, size, length);
  if (mark == ByteOrderMark::kNone || mark == ByteOrderMark::kUtf8) {
    EndAtShortRead(bufferSize_, size);
    EndAtMark(0, size);
    begin_ = std::min(length, end_);
    return;
  }
  utf16_ = std::make_unique<Utf16Source>(mark == ByteOrderMark::kUtf16BigEndian, bufferSize_, buffer_ + length,
                                         size - length);
  begin_ = 0;
  end_ = 0;
  ReadMore();
}

bool LineReader::ReadLineAppend(std::string& text) {
  if (buffer_ == nullptr || error_ != 0) return false;
  const std::size_t startSize = text.size();
  bool readAny = false;
  for (;;) {
    if (begin_ == end_) {
      if (atEnd_ || !ReadMore()) break;
      continue;
    }
    const char* start = buffer_ + begin_;
    const std::size_t available = end_ - begin_;
    const char* lf = FindLineEnd(start, start + available);
    if (lf != nullptr) {
      const std::size_t length = static_cast<std::size_t>(lf - start);
      text.append(start, length);
      begin_ += length + 1;
      // The CR may have come with the previous block; it still stood right before the LF.
      DropLineEndCr(text, startSize);
      return true;
    }
    text.append(start, available);
    begin_ = end_;
    readAny = true;
  }
  return readAny && error_ == 0;
}

// The buffer from begin_ holds no LF: more is read behind it.
bool LineReader::NextLineAfterReading(std::string_view& line) {
  if (buffer_ == nullptr || error_ != 0) return false;
  std::size_t searched = end_;  // no LF before this
  for (;;) {
    const char* const buffer = buffer_;
    const char* lf = FindLineEnd(buffer + searched, buffer + end_);
    if (lf != nullptr) {
      TakeLineTo(lf, line);
      return true;
    }
    const std::size_t kept = end_ - begin_;
    if (!atEnd_ && ReadMore()) {
      searched = kept;
      continue;
    }
    if (error_ != 0 || begin_ == end_) return false;
    // The last line, which no LF ends: a CR in it is text.
    line = std::string_view(buffer_ + begin_, end_ - begin_);
    begin_ = end_;
    return true;
  }
}

void LineReader::PrefetchNextLine() const {
  if (buffer_ == nullptr) return;
  // An average line and a half; a longer one streams in behind these.
  constexpr std::size_t kAhead = 192;
  if (begin_ + kAhead > bufferSize_) return;
  const char* const at = buffer_ + begin_;
  Prefetch(at);
  Prefetch(at + 64);
  Prefetch(at + 128);
}

// The buffer's bytes from `from` up to `to` are new. Ctrl-Z ends the text;
// nothing after it is ever read.
void LineReader::EndAtMark(std::size_t from, std::size_t to) {
  const void* mark = std::memchr(buffer_ + from, kEndOfFileMark, to - from);
  if (mark != nullptr) {
    end_ = static_cast<std::size_t>(static_cast<const char*>(mark) - buffer_);
    atEnd_ = true;
    atMark_ = true;
  } else {
    end_ = to;
  }
}

// Reads the next `size` bytes at most into `data`; -1 on a read error
// (recorded).
std::ptrdiff_t LineReader::ReadRaw(char* data, std::size_t size) {
  int errorCode = 0;
  const std::ptrdiff_t count = platform::ReadBytesAt(handle_, position_, data, size, errorCode);
  if (count < 0) {
    error_ = errorCode;
    return -1;
  }
  position_ += static_cast<uint64_t>(count);
  return count;
}

// Moves the bytes not handed out yet to the front of the buffer and reads
// the next block behind them, so that a line is whole in the buffer however
// the blocks cut it. The buffer doubles once they fill half of it (a line
// longer than that). False when nothing more comes: end of file, or a read
// error (recorded).
bool LineReader::ReadMore() {
  const std::size_t kept = end_ - begin_;
  if (kept * 2 > bufferSize_) {
    auto grown = std::make_unique_for_overwrite<char[]>(bufferSize_ * 2);
    std::memcpy(grown.get(), buffer_ + begin_, kept);
    owned_ = std::move(grown);
    buffer_ = owned_.get();
    bufferSize_ *= 2;
  } else if (kept > 0) {
    std::memmove(buffer_, buffer_ + begin_, kept);
  }
  begin_ = 0;
  end_ = kept;
  if (utf16_) return DecodeMore();
  const std::ptrdiff_t count = ReadRaw(buffer_ + kept, bufferSize_ - kept);
  if (count < 0) return false;
  if (count == 0) {
    atEnd_ = true;
    return false;
  }
  EndAtShortRead(bufferSize_ - kept, static_cast<std::size_t>(count));
  EndAtMark(kept, kept + static_cast<std::size_t>(count));
  return true;
}

// A regular file gives fewer bytes than asked only at its end. Read up to
// the size it had when opened, that is the end: another read would only
// find it. (Bytes a writer adds after this are not read, and the file's
// stamp tells that it changed.)
void LineReader::EndAtShortRead(std::size_t asked, std::size_t got) {
  if (got < asked && sizeAtOpen_ > 0 && position_ >= sizeAtOpen_) atEnd_ = true;
}

// Decodes the next piece of a UTF-16 file behind the bytes kept.
bool LineReader::DecodeMore() {
  Utf16Source& source = *utf16_;
  while (!source.Ended()) {
    if (source.Empty()) {
      const std::ptrdiff_t count = ReadRaw(source.RawSpace(), source.RawSpaceSize());
      if (count < 0) return false;
      source.Filled(static_cast<std::size_t>(count));
    }
    const std::size_t size = source.Decode(buffer_ + end_, bufferSize_ - end_);
    if (size > 0) {
      EndAtMark(end_, end_ + size);
      return true;
    }
  }
  atEnd_ = true;
  return false;
}

}  // namespace vintrel
