/*
 * Opens a file by path for reading or writing, or creates a new file under a temporary name that
 * Place later moves to its real path, and hands the handle to a LineReader or a writer by mode.
 * Open checks the lengths of the path and of each name before touching the file, and any failure
 * fills OpenFailure with the reason, the error number and a path the user knows. Error gives the
 * file's own first error, else the reader's or writer's. Close keeps the first error it meets, and
 * a new file closed before Place is forgotten.
 */
#include "text/text_file.h"

#include <utility>

#include "platform/path.h"

namespace vintrel {

namespace {

// Used when no buffer size was asked for (bufferRequest_ is 0).
constexpr std::size_t kBufferSize = 256 * 1024;

// Every system refuses such a name, each in its own words.
bool HasTooLongName(std::string_view path) {
  std::size_t nameStart = 0;
  // The loop runs one past the end so that the last name, after the final separator, is measured
  // too: "a/bcd" with a limit of 2 gives 1 at i = 1, then 5 - 2 = 3 at i = 5, which is too long.
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if (i < path.size() && !platform::IsPathSeparator(path[i])) continue;
    if (i - nameStart > platform::MaxNameLength()) return true;
    nameStart = i + 1;
  }
  return false;
}

}  // namespace

TextFile& TextFile::operator=(TextFile&& other) noexcept {
  if (this != &other) {
    // Closing first ends what this object held, and forgets a new file it never placed, before
    // taking over the other's.
    Close();
    handle_ = std::move(other.handle_);
    isNew_ = std::exchange(other.isNew_, false);
    newName_ = std::move(other.newName_);
    mode_ = other.mode_;
    fullPath_ = std::move(other.fullPath_);
    error_ = other.error_;
    bufferRequest_ = other.bufferRequest_;
    // The moved-from object no longer lends the caller's buffer to a later reader.
    lentBuffer_ = std::exchange(other.lentBuffer_, nullptr);
    reader_ = std::move(other.reader_);
    writer_ = std::move(other.writer_);
  }
  return *this;
}

TextFile::~TextFile() { Close(); }

bool TextFile::OpenForReading(std::string_view path, OpenFailure& failure) {
  return Open(path, failure, Mode::kReading, {});
}

bool TextFile::OpenForWriting(std::string_view path, OpenFailure& failure, const platform::FileAccess& access) {
  return Open(path, failure, Mode::kWriting, access);
}

bool TextFile::Open(std::string_view path, OpenFailure& failure, Mode mode, const platform::FileAccess& access) {
  Close();
  error_ = 0;
  fullPath_.clear();
  // Returns false, so each check can return it directly; the path is reported as the caller gave
  // it.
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
  // The absolute form can be longer than the given path, so both limits are checked again on it.
  if (absolute.size() > limit || HasTooLongName(absolute)) return fail(platform::OpenStatus::kPathTooLong, 0);
  fullPath_ = std::move(absolute);

  // The caller's own path is opened, so that links resolve as the system
  // resolves them; the folded form is only the name the user sees.
  const std::string native(path);
  platform::FileHandle handle;
  const platform::OpenResult result = mode == Mode::kWriting ? platform::OpenExclusiveForWriting(native, handle, access)
                                                             : platform::OpenExclusiveForReading(native, handle);
  if (result.status != platform::OpenStatus::kOk) return fail(result.status, result.errorCode);
  // The size at open lets the reader stop at a short read without one more read.
  Adopt(handle, mode, result.size);
  return true;
}

bool TextFile::OpenNewForWriting(const std::string& folder, std::string_view tempName, const std::string& reportedPath,
                                 OpenFailure& failure, const platform::FileAccess& access) {
  Close();
  error_ = 0;
  fullPath_.clear();
  platform::FileHandle handle;
  const platform::OpenResult result = platform::CreateNewFile(folder, tempName, access, handle, newName_);
  if (result.status != platform::OpenStatus::kOk) {
    failure.reason = result.status;
    failure.errorCode = result.errorCode;
    // The temporary name means nothing to the user, so the caller's path is reported.
    failure.path = reportedPath;
    return false;
  }
  fullPath_ = newName_.temporary;
  isNew_ = true;
  Adopt(handle, Mode::kWriting);
  return true;
}

// Only a reader gets the lent buffer and the size at open; a new file passes no size, so 0 is
// used.
void TextFile::Adopt(platform::FileHandle handle, Mode mode, uint64_t sizeAtOpen) {
  handle_ = platform::OwnedFile(handle);
  mode_ = mode;
  const std::size_t size = bufferRequest_ == 0 ? kBufferSize : bufferRequest_;
  if (mode == Mode::kReading) {
    reader_.Start(handle, size, lentBuffer_, sizeAtOpen);
  } else {
    writer_.Start(handle, size);
  }
}

bool TextFile::ReadLine(std::string& line) {
  line.clear();
  return ReadLineAppend(line);
}

std::ptrdiff_t TextFile::ReadAt(uint64_t offset, char* data, std::size_t size) {
  if (!IsReading()) return -1;
  int errorCode = 0;
  const std::ptrdiff_t got = platform::ReadBytesAt(handle_.Get(), offset, data, size, errorCode);
  // Reads at any offset, whatever the line reader's position; only the first error is kept.
  if (got < 0 && error_ == 0) error_ = errorCode;
  return got;
}

bool TextFile::ReadExactlyAt(uint64_t offset, char* data, std::size_t size) {
  if (!IsReading()) return false;
  int errorCode = 0;
  if (platform::ReadExactlyAt(handle_.Get(), offset, data, size, errorCode)) return true;
  // A failure with no error number is not recorded as an error.
  if (errorCode != 0 && error_ == 0) error_ = errorCode;
  return false;
}

void TextFile::AttachTap(ByteTap& tap) {
  if (IsWriting()) writer_.AttachTap(tap);
}

// True only when the writer finished and no error was recorded before.
bool TextFile::FinishWriting() { return IsWriting() && writer_.Finish() && error_ == 0; }

bool TextFile::Place(const std::string& path, bool flushFirst, OpenFailure& failure) {
  if (!IsWriting() || !isNew_) return false;
  // Every byte must be written before the file moves to its path.
  if (!writer_.End()) {
    if (error_ == 0) error_ = writer_.Error();
    return false;
  }
  const platform::OpenResult result = platform::PlaceNewFile(handle_.Get(), newName_, path, flushFirst);
  if (result.status != platform::OpenStatus::kOk) {
    failure.reason = result.status;
    failure.errorCode = result.errorCode;
    failure.path = path;
    return false;
  }
  // The placed file is no longer new, so Close leaves it where it is.
  isNew_ = false;
  fullPath_ = path;
  return true;
}

bool TextFile::Close() {
  if (!IsOpen()) return true;
  // The reader's or writer's error is copied first, so an earlier error wins over one from ending
  // or closing.
  if (error_ == 0) error_ = Error();
  if (mode_ == Mode::kWriting) {
    if (!writer_.End() && error_ == 0) error_ = writer_.Error();
  } else {
    reader_.Stop();
  }
  int errorCode = 0;
  // Release hands the handle over, so handle_ does not close it a second time.
  if (!platform::CloseFile(handle_.Release(), errorCode) && error_ == 0) error_ = errorCode;
  // A new file given up before it was placed leaves nothing behind.
  if (isNew_) platform::ForgetNewFile(newName_);
  isNew_ = false;
  return error_ == 0;
}

uint64_t TextFile::CurrentSize() const {
  uint64_t size = 0;
  // A closed file and a failed size query both give 0.
  if (!IsOpen() || !platform::FileSize(handle_.Get(), size)) return 0;
  return size;
}

bool TextFile::Stamp(platform::FileStamp& stamp) const {
  if (!IsOpen() || !platform::StampOpenFile(handle_.Get(), stamp)) return false;
  // What a writer added behind the end the reading found, before this look,
  // was never read: the stamp must not vouch for it.
  if (IsReading() && reader_.ReadToEndOfFile() && stamp.size > reader_.BytesRead()) stamp.size = reader_.BytesRead();
  return true;
}

int TextFile::Error() const {
  if (error_ != 0 || !IsOpen()) return error_;
  return mode_ == Mode::kReading ? reader_.Error() : writer_.Error();
}

}  // namespace vintrel
