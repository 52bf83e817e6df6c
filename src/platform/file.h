#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vintrel::platform {

/// Outcome of an open; `error_code` is the platform's error number.
enum class OpenStatus {
  kOk,
  kFileNotFound,
  kPathNotFound,
  kAccessDenied,
  kInUse,
  kPathTooLong,
  kNotAFile,
  kOther,
};

struct OpenResult {
  OpenStatus status = OpenStatus::kOk;
  int error_code = 0;
};

/// Longest path the platform accepts, in bytes, terminator excluded.
std::size_t MaxPathLength();

/// Absolute form of `path`, made as text: a relative path joined to the current
/// folder, "." and ".." folded, links not resolved. False when the current
/// folder cannot be read.
bool AbsolutePath(std::string_view path, std::string& absolute);

/// Opens an existing regular file for reading, exclusively: fails with kInUse
/// when another open holds it exclusively or some process has it open for
/// writing. On success `handle` is the open file.
OpenResult OpenExclusiveForReading(const std::string& path, int& handle);

/// Opens a regular file for writing, exclusively, creating it when missing;
/// it is emptied only once the exclusive hold is taken, so a file in use
/// elsewhere stays untouched when the open fails.
OpenResult OpenExclusiveForWriting(const std::string& path, int& handle);

/// Creates a file without a name in `folder`, open for reading and writing;
/// it vanishes when closed unless it was given a name first. False when the
/// folder's file system cannot make one.
bool OpenUnnamedForWriting(const std::string& folder, int& handle);

/// Gives the unnamed file open as `handle` the name `path`; fails, with
/// `error_code` set, when something already has that name.
bool NameUnnamedFile(int handle, const std::string& path, int& error_code);

/// Reads up to `size` bytes; returns the count (0 at the end), or -1 with
/// `error_code` set.
std::ptrdiff_t ReadFile(int handle, char* data, std::size_t size, int& error_code);

/// Reads up to `size` bytes at `offset` without moving the file position;
/// returns the count (0 past the end), or -1 with `error_code` set.
std::ptrdiff_t ReadFileAt(int handle, uint64_t offset, char* data, std::size_t size, int& error_code);

/// Current size of an open file in bytes.
bool FileSize(int handle, uint64_t& size);

/// Writes all `size` bytes; false with `error_code` set on failure.
bool WriteFile(int handle, const char* data, std::size_t size, int& error_code);

/// A second handle on an open file, for reading back what is written through
/// the first from another thread; -1 when none can be had.
int OpenReadBack(int handle);
void CloseReadBack(int handle);

/// Releases the file and its exclusive hold; false with `error_code` set when
/// the platform reports an error on closing.
bool CloseFile(int handle, int& error_code);

/// The platform's own message for an error number.
std::string ErrorMessage(int error_code);

/// Moves `from` to `to`, replacing a file at `to`, atomically; the new name is
/// on disk when it returns. False with `error_code` set when nothing moved.
bool RenameReplacing(const std::string& from, const std::string& to, int& error_code);

/// True when something exists at `path`.
bool FileExists(const std::string& path);

/// Size in bytes of the file at `path`; 0 when it cannot be had.
uint64_t FileSizeAt(const std::string& path);

/// Bytes an unprivileged writer may still use on the file system of `folder`;
/// 0 when unknown.
uint64_t FreeSpace(const std::string& folder);

/// Writes the file's data out to the disk. False with `error_code` set when
/// that failed (a missing file included).
bool FlushToDisk(const std::string& path, int& error_code);

/// Removes a file. False when it could not be removed (missing included).
bool RemoveFile(const std::string& path);

/// True when both paths name the same existing file (same device and inode).
bool SameFile(const std::string& a, const std::string& b);

/// Which file it is and which version of its content: the file's identity,
/// its size and the time its content last changed.
struct FileStamp {
  uint64_t device = 0;
  uint64_t index = 0;    // the file's number on its device
  uint64_t size = 0;
  int64_t modified = 0;  // nanoseconds since the epoch
  friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

/// Stamp of the file at `path` (links followed); false when there is none.
bool StampFile(const std::string& path, FileStamp& stamp);
/// Stamp of an open file.
bool StampOpenFile(int handle, FileStamp& stamp);

/// True when both stamps are of one file, whatever its content.
inline bool IsSameFile(const FileStamp& a, const FileStamp& b) {
  return a.device == b.device && a.index == b.index;
}

/// Waits until this process alone holds `folder` among all processes that
/// hold folders this way, and returns the hold for ReleaseFolder. -1 when the
/// folder cannot be held (missing, or no locks on its file system); the caller
/// then goes on without.
int HoldFolder(const std::string& folder);

/// Gives up a hold from HoldFolder; -1 is ignored.
void ReleaseFolder(int hold);

/// Raises the limit on open files as far as the platform allows.
void RaiseOpenFileLimit();

}  // namespace vintrel::platform
