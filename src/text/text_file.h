#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/file.h"
#include "text/file_failure.h"
#include "text/line_reader.h"
#include "text/text_writer.h"

namespace vintrel {

struct ByteTap;

/// Filled by a failed open (kind kOpen, the path exactly as the caller passed
/// it); a fresh one is used for every open attempted.
using OpenFailure = FileFailure;

/// A file opened exclusively, either for reading lines or for writing text.
/// Lines end in CR LF or LF on reading; every LF written becomes CR LF.
/// Closing (or destroying) an open file writes out what it holds and
/// releases its hold.
class TextFile {
 public:
  TextFile() = default;
  TextFile(TextFile&&) noexcept = default;
  /// Closes this file (writing out what it holds) before it takes the other.
  TextFile& operator=(TextFile&& other) noexcept;
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;
  ~TextFile();

  /// The buffer size that the next open gives the file (0: the default of
  /// 256 KiB). For a caller with many files at once, and for tests that move
  /// the edges of the blocks through the lines.
  void SetBufferSize(std::size_t size) { bufferRequest_ = size; }

  /// Reads into `buffer` (kept by the caller while this file is open) rather
  /// than a buffer of its own; sets the buffer size too. For files opened
  /// after this.
  void LendBuffer(std::span<char> buffer) {
    lentBuffer_ = buffer.data();
    bufferRequest_ = buffer.size();
  }

  bool OpenForReading(std::string_view path, OpenFailure& failure);

  /// Opens for writing with no more than `access`; see OpenExclusiveForWriting
  /// for what is refused (a link in particular).
  bool OpenForWriting(std::string_view path, OpenFailure& failure, const platform::FileAccess& access = {});

  /// Creates a file in `folder` for writing, with no more than `access`, to
  /// be put in place under its own name only once it is whole (Place); until
  /// then it has no name, or `tempName` there (see platform::CreateNewFile).
  /// Closed before it was placed, it is gone. On failure `failure` says why,
  /// for the path `reportedPath`.
  bool OpenNewForWriting(const std::string& folder, std::string_view tempName, const std::string& reportedPath,
                         OpenFailure& failure, const platform::FileAccess& access = {});

  /// Reads the byte-order mark a file just opened for reading may begin with
  /// (see LineReader::AdoptByteOrderMark).
  void AdoptByteOrderMark() { reader_.AdoptByteOrderMark(); }

  /// Next line without its line end. False at the end of the file (and on a
  /// read error, which Error then gives).
  bool ReadLine(std::string& line);

  /// Same as ReadLine, but appends the line to `text` instead of replacing it.
  bool ReadLineAppend(std::string& text) { return IsReading() && reader_.ReadLineAppend(text); }

  /// Starts `reader` on this file, open for reading, from its beginning with
  /// a buffer of `bufferSize` bytes: a second reading that leaves this one's
  /// as it is.
  void StartSecondReader(LineReader& reader, std::size_t bufferSize) const {
    if (IsReading()) {
      reader.Start(handle_.Get(), bufferSize);
      reader.AdoptByteOrderMark();
    }
  }

  /// See LineReader::NextLine.
  bool NextLine(std::string_view& line) { return IsReading() && reader_.NextLine(line); }

  /// See LineReader::PrefetchNextLine.
  void PrefetchNextLine() const { reader_.PrefetchNextLine(); }

  /// Reads up to `size` bytes at `offset` of a file open for reading, as they
  /// stand in the file, whatever the line reading has taken: no end mark, no
  /// line buffer. The count read (0 past the end), or -1 with the error
  /// recorded.
  std::ptrdiff_t ReadAt(uint64_t offset, char* data, std::size_t size);

  /// Reads exactly `size` bytes at `offset` of a file open for reading, as
  /// ReadAt does. False when the file ends first, or a read fails (recorded).
  bool ReadExactlyAt(uint64_t offset, char* data, std::size_t size);

  /// Hands every byte written from now on to `tap` once it is in the file,
  /// and ends the tap when the file is closed. For a file open for writing.
  void AttachTap(ByteTap& tap);

  /// Writes `text`, each LF as CR LF; nothing is added. Errors are recorded
  /// (Error) and reported by Close.
  void WriteText(std::string_view text) { writer_.WriteText(text); }

  /// Writes `text`, which holds no LF, and then CR LF.
  void WriteLine(std::string_view text) { writer_.WriteLine(text); }

  /// See TextWriter::WriteBorrowed, ReleaseBorrowed and DropBorrowed.
  void WriteBorrowed(std::string_view bytes) { writer_.WriteBorrowed(bytes); }
  void ReleaseBorrowed() { writer_.ReleaseBorrowed(); }
  void DropBorrowed() { writer_.DropBorrowed(); }

  /// See TextWriter::WriteLine.
  void WriteLine(std::string_view firstField, std::string_view rest) { writer_.WriteLine(firstField, rest); }

  /// Writes out everything written so far and keeps the file open. False
  /// when some of it could not be written (see Error).
  bool FinishWriting();

  /// Bytes written so far to a file open for writing.
  uint64_t Written() const { return IsWriting() ? writer_.Written() : 0; }

  /// See TextWriter::Rewind.
  bool Rewind(uint64_t size) { return IsWriting() && writer_.Rewind(size); }

  /// Writes out what the new file holds (see OpenNewForWriting), ends its
  /// tap, and gives it the name `path`, replacing whatever stands there; with
  /// `flushFirst`, it is on the disk before. The file stays open. False when
  /// a write failed (see Error) or it could not be placed (`failure` says
  /// why, for `path`).
  bool Place(const std::string& path, bool flushFirst, OpenFailure& failure);

  /// Writes out and releases the file. Returns false when the file had a read
  /// or write error, or the close itself failed (see Error, which keeps the
  /// first error after the close). Does nothing and returns true on a file
  /// that is not open.
  bool Close();

  /// Size of the open file as the platform reports it; 0 when unknown.
  uint64_t CurrentSize() const;

  /// Stamp (identity, size, time of change) of the open file; false when the
  /// platform cannot give one. Of a file read to its end, the size is no more
  /// than what was read: bytes added since make it another stamp.
  bool Stamp(platform::FileStamp& stamp) const;

  bool IsOpen() const { return handle_.IsValid(); }

  /// The first read, write or close error number since the last open; 0
  /// when none.
  int Error() const;

  /// Absolute form of the path of the last open.
  const std::string& FullPath() const { return fullPath_; }

 private:
  enum class Mode { kReading, kWriting };

  bool Open(std::string_view path, OpenFailure& failure, Mode mode, const platform::FileAccess& access);
  void Adopt(platform::FileHandle handle, Mode mode, uint64_t sizeAtOpen = 0);
  bool IsReading() const { return IsOpen() && mode_ == Mode::kReading; }
  bool IsWriting() const { return IsOpen() && mode_ == Mode::kWriting; }

  // What reading a line touches comes first: among thousands of files read
  // by turns, it is then in as few cache lines as it can be.
  platform::OwnedFile handle_;  // the file is open while this is valid
  Mode mode_ = Mode::kReading;
  LineReader reader_;
  bool isNew_ = false;  // made by OpenNewForWriting, not yet placed
  platform::NewFileName newName_;
  std::string fullPath_;
  int error_ = 0;  // an error of the close, or of the parts once closed
  std::size_t bufferRequest_ = 0;
  char* lentBuffer_ = nullptr;
  TextWriter writer_;
};

}  // namespace vintrel
