#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/file.h"

namespace vintrel {

/// Filled by a failed open; a fresh one is used for every open attempted.
struct OpenFailure {
  platform::OpenStatus reason = platform::OpenStatus::kOk;
  int errorCode = 0;  // the platform's error number, 0 when not from the platform
  std::string path;   // exactly as the caller passed it
};

/// One-line description of the failure, at most 254 characters.
std::string Describe(const OpenFailure& failure);

/// The open-failure line on standard error: path, " : ", description.
void WriteOpenFailureLine(const OpenFailure& failure);

struct ByteTap;

/// The writing of filled buffers on a thread of its own (see text_file.cpp).
struct WriteBehind;
struct WriteBehindRelease {
  void operator()(WriteBehind* behind) const;
};

/// The reading of a UTF-16 file as UTF-8 (see text_file.cpp).
struct Utf16Source;
struct Utf16SourceRelease {
  void operator()(Utf16Source* source) const;
};

/// A file opened exclusively, either for reading lines or for writing text.
/// Lines end in CR LF or LF on reading; every LF written becomes CR LF.
/// Closing (or destroying) an open file flushes it and releases its lock.
/// Only the functions below reach what it keeps.
class TextFile {
 public:
  enum class Mode { kReading, kWriting };

  /// What a file keeps between calls.
  struct Fields {
    platform::OwnedFile handle;  // the file is open while this is valid
    Mode mode = Mode::kReading;
    std::string fullPath;
    int error = 0;  // first read, write or close error number
    std::unique_ptr<char[]> buffer;
    std::size_t bufferSize = 0;
    std::size_t bufferRequest = 0;                            // for the next open; 0: the default
    std::size_t begin = 0;                                    // reading: first unread byte; writing: unused
    std::size_t end = 0;                                      // reading: end of valid bytes; writing: bytes pending
    bool atEnd = false;                                       // reading: end of file (or 0x1A) reached
    uint64_t position = 0;                                    // where the next block is read from, or written to
    std::unique_ptr<WriteBehind, WriteBehindRelease> behind;  // writing: from the second buffer on
    ByteTap* tap = nullptr;                                   // writing: gets every byte once it is in the file
    std::unique_ptr<Utf16Source, Utf16SourceRelease> utf16;   // reading: a UTF-16 file, decoded
  };

  TextFile() = default;
  TextFile(TextFile&&) noexcept = default;
  /// Closes this file (writing out what it holds) before it takes the other.
  TextFile& operator=(TextFile&& other) noexcept;
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;
  ~TextFile();

 private:
  friend struct TextFileAccess;
  Fields fields_;
};

/// The buffer size that the next open of `file` gives it (0: the default of
/// 256 KiB). For a caller with many files at once, and for tests that move
/// the edges of the blocks through the lines.
void SetBufferSize(TextFile& file, std::size_t size);

bool OpenForReading(TextFile& file, std::string_view path, OpenFailure& failure);
/// Opens for writing with no more than `access`; see OpenExclusiveForWriting
/// for what is refused (a link in particular).
bool OpenForWriting(TextFile& file, std::string_view path, OpenFailure& failure,
                    const platform::FileAccess& access = {});

/// Opens a file without a name in `folder` for writing, with no more than
/// `access`; it is gone on closing unless NameFile named it. False when the
/// folder cannot hold such a file.
bool OpenUnnamedForWriting(TextFile& file, const std::string& folder, const platform::FileAccess& access = {});

/// Writes out everything written so far and keeps the file open. False when
/// some of it could not be written (see FileError).
bool FinishWriting(TextFile& file);

/// Gives the finished unnamed file its name; false, with `errorCode` set,
/// when it cannot have it (something bears the name already).
bool NameFile(TextFile& file, const std::string& path, int& errorCode);

/// Reads the byte-order mark a file just opened for reading may begin with,
/// as the programs that write logs on Windows put one there: a UTF-8 mark is
/// passed over, and a UTF-16 one (either byte order) makes the file read as
/// the same text in UTF-8. A file without a mark reads as it is.
void AdoptByteOrderMark(TextFile& file);

/// Next line without its line end. False at the end of the file (and on a read
/// error, which FileError then gives).
bool ReadLine(TextFile& file, std::string& line);

/// Takes the next line, without its line end, as a view into the file's
/// buffer, when the buffer holds all of it; the view lasts until the next read
/// of the file. False, with nothing taken, when the line is not wholly in the
/// buffer (or the file is at its end): ReadLine then takes it.
bool ReadLineInBuffer(TextFile& file, std::string_view& line);

/// Starts loading the bytes that the next ReadLine will hand out. For a reader
/// among many whose turn comes rarely: by then its buffer has left the caches.
void PrefetchNextLine(const TextFile& file);

/// Same as ReadLine, but appends the line to `text` instead of replacing it.
bool ReadLineAppend(TextFile& file, std::string& text);

/// Hands every byte written from now on to `tap` once it is in the file, and
/// ends the tap when the file is closed. For a file open for writing.
void AttachTap(TextFile& file, ByteTap& tap);

/// Writes `text`, each LF as CR LF; nothing is added. Errors are recorded
/// (FileError) and reported by Close.
void WriteText(TextFile& file, std::string_view text);

/// Writes `text`, which holds no LF, and then CR LF.
void WriteLine(TextFile& file, std::string_view text);

/// Flushes and releases the file. Returns false when the file had a read or
/// write error, or the close itself failed (see FileError, which keeps the
/// first error after the close). Does nothing and returns true on a file that
/// is not open.
bool Close(TextFile& file);

/// Bytes written to a file open for writing, pending ones included.
uint64_t WrittenSize(const TextFile& file);

/// Reads back `size` bytes that were written at `offset` of a file open for
/// writing (from the buffer or the file). False, with the error recorded when
/// the platform failed, when they cannot be read.
bool ReadBack(TextFile& file, uint64_t offset, char* data, std::size_t size);

/// Reads up to `size` bytes at `offset` of a file open for reading, as they
/// stand in the file, whatever the line reading has taken: no end mark, no
/// line buffer. The count read (0 past the end), or -1 with the error recorded.
std::ptrdiff_t ReadAt(TextFile& file, uint64_t offset, char* data, std::size_t size);

/// Size of an open file as the platform reports it; 0 when unknown.
uint64_t CurrentSize(const TextFile& file);

/// Stamp (identity, size, time of change) of an open file; false when the
/// platform cannot give one.
bool StampOpenFile(const TextFile& file, platform::FileStamp& stamp);

bool IsOpen(const TextFile& file);

/// The first read, write or close error number since the last open; 0 when
/// none.
int FileError(const TextFile& file);
const std::string& FullPath(const TextFile& file);

/// Description of the file's recorded I/O error ("" when there is none).
std::string DescribeError(const TextFile& file);

/// The I/O error line on standard error: "Error while <doing> <path> : <cause>".
void WriteIoErrorLine(const char* doing, const std::string& path, std::string_view cause);
/// The same with the file's recorded error as the cause.
void WriteIoErrorLine(const char* doing, const std::string& path, const TextFile& file);

}  // namespace vintrel
