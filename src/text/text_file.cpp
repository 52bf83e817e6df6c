#include "text/text_file.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "platform/compiler.h"
#include "platform/file.h"
#include "platform/path.h"
#include "text/byte_tap.h"
#include "text/console.h"
#include "text/line_splitter.h"
#include "text/utf16.h"

namespace vintrel {

// Filled buffers are written on a thread of their own. Copying into fresh
// page-cache pages is the larger part of writing a big file, and this way it
// overlaps the work that fills the next buffer. A file that fits one buffer
// never starts the thread.
struct WriteBehind {
  struct Block {
    std::unique_ptr<char[]> data;
    std::size_t size = 0;
    uint64_t offset = 0;
  };

  platform::FileHandle handle;  // the file's own, borrowed
  ByteTap* tap = nullptr;
  std::size_t capacity = 0;  // of every buffer
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<Block> pending;  // in file order; the front one is being written
  std::vector<std::unique_ptr<char[]>> spare;
  std::size_t buffers = 0;  // allocated besides the file's own one
  uint64_t written = 0;     // bytes before the first pending one, all in the file
  int error = 0;            // first write error; nothing is written after it
  bool closing = false;
  std::thread thread;
};

void WriteBehindRelease::operator()(WriteBehind* behind) const { delete behind; }

// The raw bytes of a UTF-16 file wait here to be decoded into the file's
// buffer, a piece small enough for its UTF-8 to fit there.
struct Utf16Source {
  Utf16Decoder decoder;
  std::unique_ptr<char[]> raw;
  std::size_t begin = 0;
  std::size_t end = 0;
  std::size_t piece = 0;  // raw bytes decoded at a time
};

void Utf16SourceRelease::operator()(Utf16Source* source) const { delete source; }

namespace {

// Buffers in flight besides the one being filled: enough to ride out a slow
// write, few enough to keep memory flat.
constexpr std::size_t kBuffersBehind = 3;

void WriteBlocks(WriteBehind& behind) {
  std::unique_lock lock(behind.mutex);
  for (;;) {
    behind.changed.wait(lock, [&] { return !behind.pending.empty() || behind.closing; });
    if (behind.pending.empty()) return;
    const char* data = behind.pending.front().data.get();
    const std::size_t size = behind.pending.front().size;
    const uint64_t offset = behind.pending.front().offset;
    bool wrote = false;
    if (behind.error == 0) {
      int errorCode = 0;
      lock.unlock();
      wrote = platform::WriteBytesAt(behind.handle, offset, data, size, errorCode);
      lock.lock();
      if (!wrote) behind.error = errorCode;
    }
    // The bytes are in the file now: reading back finds them there.
    std::unique_ptr<char[]> block = std::move(behind.pending.front().data);
    behind.pending.pop_front();
    behind.written += size;
    if (wrote && behind.tap != nullptr) {
      lock.unlock();
      try {
        FeedTap(*behind.tap, block, size, behind.capacity);
      } catch (...) {
        // Out of memory: the reader learns it missed bytes; the file is fine.
        DropTap(*behind.tap);
      }
      lock.lock();
    }
    behind.spare.push_back(std::move(block));
    behind.changed.notify_all();
  }
}

constexpr std::size_t kBufferSize = 256 * 1024;
constexpr std::size_t kMaxDescription = 254;
constexpr std::size_t kShortText = 16;

using Fields = TextFile::Fields;

// Back to closed; the path, the error and the buffer size asked for stay.
void Reset(Fields& file) {
  file.handle = platform::OwnedFile();
  file.buffer.reset();
  file.bufferSize = 0;
  file.begin = 0;
  file.end = 0;
  file.atEnd = false;
  file.position = 0;
  file.behind.reset();
  file.tap = nullptr;
  file.utf16.reset();
}

bool IsReading(const Fields& file) { return file.handle.IsValid() && file.mode == TextFile::Mode::kReading; }
bool IsWriting(const Fields& file) { return file.handle.IsValid() && file.mode == TextFile::Mode::kWriting; }

// Takes `handle` as the open file, with a fresh buffer.
void Adopt(Fields& file, platform::FileHandle handle, TextFile::Mode mode) {
  file.handle = platform::OwnedFile(handle);
  file.mode = mode;
  file.bufferSize = file.bufferRequest == 0 ? kBufferSize : file.bufferRequest;
  file.buffer = std::make_unique_for_overwrite<char[]>(file.bufferSize);
  file.begin = 0;
  file.end = 0;
  file.atEnd = false;
  file.position = 0;
}

// Ctrl-Z ends the text; nothing after it is ever read.
void EndAtMark(Fields& file, std::size_t size) {
  const void* mark = std::memchr(file.buffer.get(), kEndOfFileMark, size);
  if (mark != nullptr) {
    file.end = static_cast<std::size_t>(static_cast<const char*>(mark) - file.buffer.get());
    file.atEnd = true;
  } else {
    file.end = size;
  }
}

// Reads the next `size` bytes at most into `data`; -1 on a read error
// (recorded).
std::ptrdiff_t ReadRaw(Fields& file, char* data, std::size_t size) {
  int errorCode = 0;
  const std::ptrdiff_t count = platform::ReadBytesAt(file.handle.Get(), file.position, data, size, errorCode);
  if (count < 0) {
    file.error = errorCode;
    return -1;
  }
  file.position += static_cast<uint64_t>(count);
  return count;
}

// Decodes the next piece of a UTF-16 file into the empty buffer. False when
// nothing more comes.
bool RefillDecoded(Fields& file) {
  Utf16Source& source = *file.utf16;
  for (;;) {
    bool last = false;
    if (source.begin == source.end) {
      const std::ptrdiff_t count = ReadRaw(file, source.raw.get(), source.piece);
      if (count < 0) return false;
      source.begin = 0;
      source.end = static_cast<std::size_t>(count);
      last = count == 0;
    }
    const std::size_t take = std::min(source.end - source.begin, source.piece);
    const std::size_t size =
        DecodeUtf16(source.decoder, source.raw.get() + source.begin, take, last, file.buffer.get());
    source.begin += take;
    if (size > 0) {
      EndAtMark(file, size);
      return true;
    }
    if (last) {
      file.atEnd = true;
      return false;
    }
  }
}

// Reads the next block into the empty buffer. False when nothing more comes:
// end of file, or a read error (recorded).
bool Refill(Fields& file) {
  file.begin = 0;
  file.end = 0;
  if (file.utf16) return RefillDecoded(file);
  const std::ptrdiff_t count = ReadRaw(file, file.buffer.get(), file.bufferSize);
  if (count < 0) return false;
  if (count == 0) {
    file.atEnd = true;
    return false;
  }
  EndAtMark(file, static_cast<std::size_t>(count));
  return true;
}

void WriteNow(Fields& file) {
  int errorCode = 0;
  if (!platform::WriteBytesAt(file.handle.Get(), file.position, file.buffer.get(), file.end, errorCode)) {
    file.error = errorCode;
  } else if (file.tap != nullptr) {
    try {
      FeedTap(*file.tap, file.buffer, file.end, file.bufferSize);
    } catch (...) {
      DropTap(*file.tap);
    }
  }
  file.position += file.end;
  file.end = 0;
}

// Starts the writer thread; false when the system will not start one (a
// limit on processes, say), and the caller then writes itself.
bool StartWriteBehind(Fields& file) {
  std::unique_ptr<WriteBehind, WriteBehindRelease> behind(new WriteBehind);
  behind->handle = file.handle.Get();
  behind->tap = file.tap;
  behind->capacity = file.bufferSize;
  behind->written = file.position;
  try {
    behind->thread = std::thread(WriteBlocks, std::ref(*behind));
  } catch (const std::system_error&) {
    return false;
  }
  file.behind = std::move(behind);
  return true;
}

// Hands the filled buffer on for writing and takes an empty one. The last
// buffer of a file that never needed a second one is written here.
void Flush(Fields& file, bool last = false) {
  if (file.end == 0) return;
  if (!file.behind && (last || !StartWriteBehind(file))) {
    WriteNow(file);
    return;
  }
  WriteBehind& behind = *file.behind;
  std::unique_lock lock(behind.mutex);
  behind.pending.push_back(WriteBehind::Block{std::move(file.buffer), file.end, file.position});
  behind.changed.notify_all();
  file.position += file.end;
  file.end = 0;
  if (behind.spare.empty() && behind.buffers < kBuffersBehind) {
    ++behind.buffers;
    file.buffer = std::make_unique_for_overwrite<char[]>(file.bufferSize);
  } else {
    behind.changed.wait(lock, [&] { return !behind.spare.empty(); });
    file.buffer = std::move(behind.spare.back());
    behind.spare.pop_back();
  }
  if (behind.error != 0 && file.error == 0) file.error = behind.error;
}

// Waits until every buffer handed on is in the file and stops the writer.
void StopWriteBehind(Fields& file) {
  if (!file.behind) return;
  WriteBehind& behind = *file.behind;
  {
    std::lock_guard lock(behind.mutex);
    behind.closing = true;
    behind.changed.notify_all();
  }
  behind.thread.join();
  if (behind.error != 0 && file.error == 0) file.error = behind.error;
  file.behind.reset();
}

void Put(Fields& file, const char* data, std::size_t size) {
  if (size <= file.bufferSize - file.end) {
    std::memcpy(file.buffer.get() + file.end, data, size);
    file.end += size;
    return;
  }
  while (size > 0 && file.error == 0) {
    if (file.end == file.bufferSize) {
      Flush(file);
      continue;
    }
    const std::size_t count = std::min(size, file.bufferSize - file.end);
    std::memcpy(file.buffer.get() + file.end, data, count);
    file.end += count;
    data += count;
    size -= count;
  }
}

}  // namespace

std::string Describe(const OpenFailure& failure) {
  using platform::OpenStatus;
  std::string text;
  switch (failure.reason) {
    case OpenStatus::kOk: break;
    case OpenStatus::kFileNotFound: text = "file not found"; break;
    case OpenStatus::kPathNotFound: text = "path not found"; break;
    case OpenStatus::kAccessDenied: text = "access denied"; break;
    case OpenStatus::kInUse: text = "file is in use"; break;
    case OpenStatus::kPathTooLong: text = "path too long"; break;
    case OpenStatus::kNotAFile: text = "not a file"; break;
    case OpenStatus::kLink: text = "file is a link"; break;
    case OpenStatus::kOther:
      if (failure.errorCode != 0) text = platform::ErrorMessage(failure.errorCode);
      break;
  }
  if (text.size() > kMaxDescription) text.resize(kMaxDescription);
  return text;
}

void WriteOpenFailureLine(const OpenFailure& failure) { WriteErrLine(failure.path + " : " + Describe(failure)); }

// The one way into a file's fields.
struct TextFileAccess {
  static Fields& Of(TextFile& file) { return file.fields_; }
  static const Fields& Of(const TextFile& file) { return file.fields_; }
};

namespace {

Fields& Of(TextFile& file) { return TextFileAccess::Of(file); }
const Fields& Of(const TextFile& file) { return TextFileAccess::Of(file); }

// Every system refuses such a name, each in its own words.
bool HasTooLongName(std::string_view path) {
  std::size_t name_start = 0;
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if (i < path.size() && !platform::IsPathSeparator(path[i])) continue;
    if (i - name_start > platform::MaxNameLength()) return true;
    name_start = i + 1;
  }
  return false;
}

bool Open(TextFile& textFile, std::string_view path, OpenFailure& failure, TextFile::Mode mode,
          const platform::FileAccess& access) {
  Close(textFile);
  Fields& file = Of(textFile);
  file.error = 0;
  file.fullPath.clear();
  const auto fail = [&](platform::OpenStatus reason, int errorCode) {
    failure.reason = reason;
    failure.errorCode = errorCode;
    failure.path = std::string(path);
    return false;
  };

  const std::size_t limit = platform::MaxPathLength();
  if (path.size() > limit) return fail(platform::OpenStatus::kPathTooLong, 0);
  std::string absolute;
  // The current folder is gone (or unreadable): the path leads nowhere.
  if (!platform::AbsolutePath(path, absolute)) return fail(platform::OpenStatus::kPathNotFound, 0);
  if (absolute.size() > limit || HasTooLongName(absolute)) return fail(platform::OpenStatus::kPathTooLong, 0);
  file.fullPath = std::move(absolute);

  // The caller's own path is opened, so that links resolve as the system
  // resolves them; the folded form is only the name the user sees.
  const std::string native(path);
  platform::FileHandle handle;
  const platform::OpenResult result = mode == TextFile::Mode::kWriting
                                          ? platform::OpenExclusiveForWriting(native, handle, access)
                                          : platform::OpenExclusiveForReading(native, handle);
  if (result.status != platform::OpenStatus::kOk) return fail(result.status, result.errorCode);
  Adopt(file, handle, mode);
  return true;
}

}  // namespace

TextFile& TextFile::operator=(TextFile&& other) noexcept {
  if (this != &other) {
    Close(*this);
    fields_ = std::move(other.fields_);
  }
  return *this;
}

TextFile::~TextFile() { Close(*this); }

void SetBufferSize(TextFile& file, std::size_t size) { Of(file).bufferRequest = size; }

bool OpenForReading(TextFile& file, std::string_view path, OpenFailure& failure) {
  return Open(file, path, failure, TextFile::Mode::kReading, {});
}

bool OpenForWriting(TextFile& file, std::string_view path, OpenFailure& failure, const platform::FileAccess& access) {
  return Open(file, path, failure, TextFile::Mode::kWriting, access);
}

bool OpenUnnamedForWriting(TextFile& textFile, const std::string& folder, const platform::FileAccess& access) {
  Close(textFile);
  Fields& file = Of(textFile);
  file.error = 0;
  platform::FileHandle handle;
  if (!platform::OpenUnnamedForWriting(folder, handle, access)) return false;
  file.fullPath = folder;
  Adopt(file, handle, TextFile::Mode::kWriting);
  return true;
}

bool FinishWriting(TextFile& textFile) {
  Fields& file = Of(textFile);
  if (!IsWriting(file)) return false;
  if (file.error == 0) Flush(file, true);
  StopWriteBehind(file);
  return file.error == 0;
}

bool NameFile(TextFile& textFile, const std::string& path, int& errorCode) {
  Fields& file = Of(textFile);
  if (!IsWriting(file)) return false;
  if (!platform::NameUnnamedFile(file.handle.Get(), path, errorCode)) return false;
  file.fullPath = path;
  return true;
}

void AdoptByteOrderMark(TextFile& textFile) {
  Fields& file = Of(textFile);
  if (!IsReading(file) || file.error != 0 || file.atEnd || file.end != 0 || file.utf16) return;
  // A tiny buffer (a test's) is made large enough for the mark, and for a
  // few decoded characters.
  constexpr std::size_t kMinBuffer = 64;
  if (file.bufferSize < kMinBuffer) {
    file.buffer = std::make_unique_for_overwrite<char[]>(kMinBuffer);
    file.bufferSize = kMinBuffer;
  }
  // The first block is read here, before the end mark is looked for: in
  // UTF-16 a byte 0x1A may be half of another character.
  const std::ptrdiff_t count = ReadRaw(file, file.buffer.get(), file.bufferSize);
  if (count <= 0) {
    file.atEnd = count == 0;
    return;
  }
  const std::size_t size = static_cast<std::size_t>(count);
  const auto* bytes = reinterpret_cast<const unsigned char*>(file.buffer.get());
  if (size >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
    EndAtMark(file, size);
    file.begin = std::min<std::size_t>(3, file.end);
    return;
  }
  const bool little = size >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE;
  const bool big = size >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF;
  if (!little && !big) {
    EndAtMark(file, size);
    return;
  }
  std::unique_ptr<Utf16Source, Utf16SourceRelease> source(new Utf16Source);
  source->decoder.bigEndian = big;
  source->raw = std::make_unique_for_overwrite<char[]>(file.bufferSize);
  std::memcpy(source->raw.get(), file.buffer.get() + 2, size - 2);
  source->begin = 0;
  source->end = size - 2;
  // An even piece whose UTF-8 fits the buffer.
  source->piece = (file.bufferSize - MaxUtf8Size(0)) / 3 * 2;
  file.utf16 = std::move(source);
  Refill(file);
}

bool ReadLine(TextFile& file, std::string& line) {
  line.clear();
  return ReadLineAppend(file, line);
}

bool ReadLineAppend(TextFile& textFile, std::string& text) {
  Fields& file = Of(textFile);
  if (!IsReading(file) || file.error != 0) return false;
  const std::size_t start_size = text.size();
  bool read_any = false;
  for (;;) {
    if (file.begin == file.end) {
      if (file.atEnd || !Refill(file)) break;
      continue;
    }
    const char* start = file.buffer.get() + file.begin;
    const std::size_t available = file.end - file.begin;
    const char* lf = FindLineEnd(start, start + available);
    if (lf != nullptr) {
      const std::size_t length = static_cast<std::size_t>(lf - start);
      text.append(start, length);
      file.begin += length + 1;
      // The CR may have come with the previous block; it still stood right before the LF.
      DropLineEndCr(text, start_size);
      return true;
    }
    text.append(start, available);
    file.begin = file.end;
    read_any = true;
  }
  return read_any && file.error == 0;
}

bool ReadLineInBuffer(TextFile& textFile, std::string_view& line) {
  Fields& file = Of(textFile);
  if (!IsReading(file) || file.error != 0 || file.begin == file.end) return false;
  const char* start = file.buffer.get() + file.begin;
  const char* lf = FindLineEnd(start, file.buffer.get() + file.end);
  if (lf == nullptr) return false;
  file.begin = static_cast<std::size_t>(lf + 1 - file.buffer.get());
  line = LineText(std::string_view(start, static_cast<std::size_t>(lf - start)));
  return true;
}

void PrefetchNextLine(const TextFile& textFile) {
  const Fields& file = Of(textFile);
  if (!IsReading(file)) return;
  // An average line and a half; a longer one streams in behind these.
  constexpr std::size_t kAhead = 192;
  const char* const buffer = file.buffer.get();
  for (std::size_t at = file.begin; at < file.end && at < file.begin + kAhead; at += 64) Prefetch(buffer + at);
}

void AttachTap(TextFile& textFile, ByteTap& tap) {
  Fields& file = Of(textFile);
  if (!IsWriting(file)) return;
  file.tap = &tap;
  OpenTapReadBack(tap, file.handle.Get());
}

void WriteText(TextFile& textFile, std::string_view text) {
  Fields& file = Of(textFile);
  if (!IsWriting(file) || file.error != 0) return;
  const char* data = text.data();
  std::size_t size = text.size();
  // A short text, such as the line end written after every line, costs less
  // copied byte by byte than searched and copied in pieces.
  if (size <= kShortText && file.bufferSize - file.end >= 2 * size) {
    char* out = file.buffer.get() + file.end;
    for (const char c : text) {
      if (c == '\n') *out++ = '\r';
      *out++ = c;
    }
    file.end = static_cast<std::size_t>(out - file.buffer.get());
    return;
  }
  while (size > 0) {
    const void* lf = std::memchr(data, '\n', size);
    if (lf == nullptr) {
      Put(file, data, size);
      return;
    }
    const std::size_t length = static_cast<std::size_t>(static_cast<const char*>(lf) - data);
    Put(file, data, length);
    Put(file, "\r\n", 2);
    data += length + 1;
    size -= length + 1;
  }
}

void WriteLine(TextFile& textFile, std::string_view text) {
  Fields& file = Of(textFile);
  if (!IsWriting(file) || file.error != 0) return;
  if (text.size() + 2 <= file.bufferSize - file.end) {
    char* out = file.buffer.get() + file.end;
    std::memcpy(out, text.data(), text.size());
    out[text.size()] = '\r';
    out[text.size() + 1] = '\n';
    file.end += text.size() + 2;
    return;
  }
  Put(file, text.data(), text.size());
  Put(file, "\r\n", 2);
}

bool Close(TextFile& textFile) {
  Fields& file = Of(textFile);
  if (!file.handle.IsValid()) return true;
  if (file.mode == TextFile::Mode::kWriting) {
    if (file.error == 0) Flush(file, true);
    StopWriteBehind(file);
    if (file.tap != nullptr) EndTap(*file.tap, file.error != 0);
  }
  int errorCode = 0;
  if (!platform::CloseFile(file.handle.Release(), errorCode) && file.error == 0) file.error = errorCode;
  Reset(file);
  return file.error == 0;
}

uint64_t WrittenSize(const TextFile& textFile) {
  const Fields& file = Of(textFile);
  return file.position + file.end;
}

bool ReadBack(TextFile& textFile, uint64_t offset, char* data, std::size_t size) {
  Fields& file = Of(textFile);
  if (!IsWriting(file) || offset + size > WrittenSize(textFile)) return false;
  while (size > 0 && offset < file.position) {
    uint64_t in_file = file.position;
    if (file.behind) {
      WriteBehind& behind = *file.behind;
      std::lock_guard lock(behind.mutex);
      in_file = behind.written;
      if (offset >= in_file) {
        // Still in a buffer waiting to be written; it cannot change meanwhile.
        for (const WriteBehind::Block& block : behind.pending) {
          if (size == 0) break;
          if (offset >= block.offset + block.size) continue;
          const std::size_t count =
              static_cast<std::size_t>(std::min<uint64_t>(size, block.offset + block.size - offset));
          std::memcpy(data, block.data.get() + (offset - block.offset), count);
          offset += count;
          data += count;
          size -= count;
        }
        continue;
      }
    }
    const std::size_t count = static_cast<std::size_t>(std::min<uint64_t>(size, in_file - offset));
    int errorCode = 0;
    const std::ptrdiff_t got = platform::ReadBytesAt(file.handle.Get(), offset, data, count, errorCode);
    if (got <= 0) {
      if (got < 0 && file.error == 0) file.error = errorCode;
      return false;
    }
    offset += static_cast<uint64_t>(got);
    data += got;
    size -= static_cast<std::size_t>(got);
  }
  if (size > 0) std::memcpy(data, file.buffer.get() + (offset - file.position), size);
  return true;
}

std::ptrdiff_t ReadAt(TextFile& textFile, uint64_t offset, char* data, std::size_t size) {
  Fields& file = Of(textFile);
  if (!IsReading(file)) return -1;
  int errorCode = 0;
  const std::ptrdiff_t got = platform::ReadBytesAt(file.handle.Get(), offset, data, size, errorCode);
  if (got < 0 && file.error == 0) file.error = errorCode;
  return got;
}

uint64_t CurrentSize(const TextFile& textFile) {
  const Fields& file = Of(textFile);
  uint64_t size = 0;
  if (!file.handle.IsValid() || !platform::FileSize(file.handle.Get(), size)) return 0;
  return size;
}

bool StampOpenFile(const TextFile& textFile, platform::FileStamp& stamp) {
  const Fields& file = Of(textFile);
  return file.handle.IsValid() && platform::StampOpenFile(file.handle.Get(), stamp);
}

bool IsOpen(const TextFile& file) { return Of(file).handle.IsValid(); }

int FileError(const TextFile& file) { return Of(file).error; }

const std::string& FullPath(const TextFile& file) { return Of(file).fullPath; }

std::string DescribeError(const TextFile& file) {
  const int error = Of(file).error;
  return error == 0 ? std::string() : platform::ErrorMessage(error);
}

void WriteIoErrorLine(const char* doing, const std::string& path, std::string_view cause) {
  WriteErrLine(std::string("Error while ") + doing + " " + path + " : " + std::string(cause));
}

void WriteIoErrorLine(const char* doing, const std::string& path, const TextFile& file) {
  WriteIoErrorLine(doing, path, DescribeError(file));
}

}  // namespace vintrel
