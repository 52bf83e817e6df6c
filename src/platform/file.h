#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vintrel::platform {

/// An open file of the platform's: a descriptor here, a HANDLE on Windows.
struct FileHandle {
  std::intptr_t value = -1;
  friend bool operator==(FileHandle, FileHandle) = default;
};
inline constexpr FileHandle kInvalidFile{};

/// Outcome of an open; `errorCode` is the platform's error number.
enum class OpenStatus {
  kOk,
  kFileNotFound,
  kPathNotFound,
  kAccessDenied,
  kInUse,
  kPathTooLong,
  kNotAFile,
  kLink,         // a link, or one of several names of a file: never written through
  kForeignLink,  // a link another account made where it may not lead the run
  kOther,        // see `errorCode`
};

struct OpenResult {
  OpenStatus status = OpenStatus::kOk;
  int errorCode = 0;
  uint64_t size = 0;  // of a file opened for reading, as the open saw it; 0 where not told
};

/// Owns an open file and closes it when it goes, unless it was let go first.
class OwnedFile {
 public:
  OwnedFile() = default;
  explicit OwnedFile(FileHandle handle) : handle_(handle) {}
  OwnedFile(OwnedFile&& other) noexcept : handle_(other.Release()) {}
  OwnedFile& operator=(OwnedFile&& other) noexcept;
  OwnedFile(const OwnedFile&) = delete;
  OwnedFile& operator=(const OwnedFile&) = delete;
  ~OwnedFile();

  FileHandle Get() const { return handle_; }
  bool IsValid() const { return handle_ != kInvalidFile; }
  /// The handle, which the caller now owns; this one holds none.
  FileHandle Release();

 private:
  FileHandle handle_;
};

/// Longest path the program opens, in bytes, terminator excluded: what the
/// platform takes (on POSIX, where a path is walked a piece at a time, a
/// bound far past any tree a file system holds).
std::size_t MaxPathLength();

/// Absolute form of `path`, made as text: a relative path joined to the current
/// folder, "." and ".." folded, links not resolved. False when the current
/// folder cannot be read.
bool AbsolutePath(std::string_view path, std::string& absolute);

/// Opens an existing regular file for reading, exclusively: fails with kInUse
/// when another open holds it, or some process has it open for writing. On
/// POSIX a link at `path` is followed only when root, the running account or
/// the owner of the folder it stands in made it (kForeignLink otherwise), as
/// the search follows links.
OpenResult OpenExclusiveForReading(const std::string& path, FileHandle& handle);

/// Who may use a file the run writes: no more than may use the files it was
/// made from. POSIX permission bits and group; on Windows nothing, since a new
/// file takes its folder's access list there.
struct FileAccess {
  static constexpr int64_t kAnyGroup = -2;
  bool limited = false;  // false: what the platform gives any new file
  uint32_t mode = 0;     // permission bits at most
  int64_t group = -1;    // the group of every file folded in; -1 when not one
  /// The one group whose members may pass every folder on the way to the
  /// files folded in that others may not pass: kAnyGroup when others may
  /// pass them all, -1 when no one group may.
  int64_t folderGroup = kAnyGroup;
  /// The folder (as its path is written) whose way up was last taken into
  /// account: the sources of one folder walk it once.
  std::string walkedFolder;
};

/// Narrows `access` to what the file at `path` (links followed) grants, and
/// to what the folders of its real path let pass: others keep reading only
/// when every one of them lets others search it, the group only when each
/// lets others or the result's group search it. The first file narrows the
/// usual access of a new file (the mode under the umask); one this account
/// cannot read, and so cannot merge, narrows nothing. The account itself
/// keeps reading and writing what it writes. Returns the file's size as
/// FileSizeAt does, from the same look at it.
uint64_t NarrowAccess(FileAccess& access, const std::string& path);

/// Opens a regular file for reading and writing (for writing alone where
/// reading is denied), exclusively, creating it when missing; it is emptied
/// only once the exclusive hold is taken, so a file in use elsewhere stays
/// untouched when the open fails. A link at `path`, or a file with more than
/// one name, is refused (kLink): a run never writes through a name that
/// another account may have pointed elsewhere. The file is given `access`
/// before it is emptied; one that cannot be given it is refused, untouched.
OpenResult OpenExclusiveForWriting(const std::string& path, FileHandle& handle, const FileAccess& access = {});

/// Where a file made anew stands until PlaceNewFile gives it its own name.
struct NewFileName {
  std::string temporary;  // a name of its own in the folder
  bool borne = false;     // whether the file bears `temporary` now (else it has no name)
};

/// Whether the file at `path` may be replaced by a run's result: kOk when
/// nothing is there, or a regular file of one name that no one else holds;
/// otherwise the status that opening it for writing gives (a link, a
/// folder, a file in use, access denied). Nothing is changed.
OpenResult CheckReplaceable(const std::string& path);

/// Creates a file in `folder`, open for reading and writing, exclusively,
/// with `access`, to be put in place under its own name only once it is
/// whole (PlaceNewFile): the name it is to bear is never written through, and
/// stays as it was when the run dies first. The file has no name while it is
/// written where the file system allows, and is gone when the run dies;
/// elsewhere it bears `tempName` in `folder` (removed when the file is given
/// up; on Windows the system removes it when the run dies, elsewhere the
/// next run into the folder does). Something left at `tempName` is removed
/// first, never followed.
OpenResult CreateNewFile(const std::string& folder, std::string_view tempName, const FileAccess& access,
                         FileHandle& handle, NewFileName& name);

/// Gives the new file `handle` the name `path`, in the folder it was made in,
/// replacing whatever stands there, in one step. With `flushFirst`, the
/// file's bytes and then its folder are on the disk before the step; the new
/// name is on the disk when it returns. On failure nothing moved, and the
/// result says why as an open's would.
OpenResult PlaceNewFile(FileHandle handle, NewFileName& name, const std::string& path, bool flushFirst);

/// Removes what is left of a new file that was given up, once it is closed.
void ForgetNewFile(NewFileName& name);

/// Creates a scratch file in `folder`, open for reading and writing, with
/// `access`, that nothing else can open and that is gone when it is closed or
/// the process ends: without a name where the file system allows, else under
/// a fresh name removed at once (POSIX) or marked to be deleted on closing
/// (Windows). False with `errorCode` set when it cannot be made.
bool OpenScratchFile(const std::string& folder, FileHandle& handle, const FileAccess& access, int& errorCode);

/// Reads up to `size` bytes at `offset`; returns the count (0 past the end),
/// or -1 with `errorCode` set. Every read and write names its offset: a file
/// position shared between threads (as a duplicated handle shares it on
/// Windows) is never used.
std::ptrdiff_t ReadBytesAt(FileHandle handle, uint64_t offset, char* data, std::size_t size, int& errorCode);

/// Reads exactly `size` bytes at `offset`. False when the file ends first, or
/// a read fails (`errorCode` is then set).
inline bool ReadExactlyAt(FileHandle handle, uint64_t offset, char* data, std::size_t size, int& errorCode) {
  while (size > 0) {
    const std::ptrdiff_t got = ReadBytesAt(handle, offset, data, size, errorCode);
    if (got <= 0) return false;
    offset += static_cast<uint64_t>(got);
    data += got;
    size -= static_cast<std::size_t>(got);
  }
  return true;
}

/// Writes all `size` bytes at `offset`; false with `errorCode` set on failure.
bool WriteBytesAt(FileHandle handle, uint64_t offset, const char* data, std::size_t size, int& errorCode);

/// Bytes that stand somewhere in memory, one of several written together.
struct ByteSpan {
  const char* data = nullptr;
  std::size_t size = 0;
};

/// Writes the bytes of `spans`, one after the other, at `offset`: all of them,
/// with as few calls to the system as it allows; false with `errorCode` set
/// on failure.
bool WriteSpansAt(FileHandle handle, uint64_t offset, const ByteSpan* spans, std::size_t count, int& errorCode);

/// Whether WriteSpansAt takes many spans in one call to the system; where it
/// does not, copying them together first costs less.
bool WritesSpansAtOnce();

/// Current size of an open file in bytes.
bool FileSize(FileHandle handle, uint64_t& size);

/// Cuts (or extends) a file open for writing to `size` bytes; false with
/// `errorCode` set on failure.
bool SetFileSize(FileHandle handle, uint64_t size, int& errorCode);

/// A second handle on an open file, for reading back what is written through
/// the first from another thread; kInvalidFile when none can be had. Close it
/// with CloseFile.
FileHandle OpenReadBack(FileHandle handle);

/// Releases the file and its exclusive hold; false with `errorCode` set when
/// the platform reports an error on closing.
bool CloseFile(FileHandle handle, int& errorCode);

/// The platform's own message for an error number.
std::string ErrorMessage(int errorCode);

/// Moves `from` to `to`, replacing a file at `to`; the new name is on disk
/// when it returns. False, with the platform's error number in `errorCode`
/// when one is given, when nothing moved, also when both name the same file.
bool RenameReplacing(const std::string& from, const std::string& to, int* errorCode = nullptr);

/// True when something exists at `path`.
bool FileExists(const std::string& path);

/// Size in bytes of the file at `path`; 0 when it cannot be had.
uint64_t FileSizeAt(const std::string& path);

/// Bytes an unprivileged writer may still use on the file system of `folder`;
/// 0 when unknown.
uint64_t FreeSpace(const std::string& folder);

/// Writes the file's data out to the disk. False when that failed (a missing
/// file included); true for a folder, which holds no file's data.
bool FlushToDisk(const std::string& path);

/// Which file it is and which version of its content: the file's identity,
/// its size and the time its content last changed.
struct FileStamp {
  uint64_t device = 0;
  uint64_t index = 0;  // the file's number on its device
  uint64_t size = 0;
  int64_t modified = 0;  // in the platform's own unit
  friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

/// Stamp of the file at `path` (links followed); false when there is none.
bool StampFile(const std::string& path, FileStamp& stamp);
/// Stamp of an open file.
bool StampOpenFile(FileHandle handle, FileStamp& stamp);

/// True when both stamps are of one file, whatever its content.
inline bool IsSameFile(const FileStamp& a, const FileStamp& b) { return a.device == b.device && a.index == b.index; }

/// True when both paths name the same existing file.
inline bool SameFile(const std::string& a, const std::string& b) {
  FileStamp aStamp;
  FileStamp bStamp;
  return StampFile(a, aStamp) && StampFile(b, bStamp) && IsSameFile(aStamp, bStamp);
}

/// How RemoveFileBelow ended.
enum class RemoveStatus {
  kRemoved,
  kNotBelow,  // the file lies outside the folder, by real paths
  kLink,      // the file is a link
  kChanged,   // it is no longer the file the stamp describes
  kFailed,    // the system refused: see `reason` and `errorCode`
};

struct RemoveResult {
  RemoveStatus status = RemoveStatus::kRemoved;
  OpenStatus reason = OpenStatus::kOk;  // for kFailed, in the terms of a failed open
  int errorCode = 0;
};

/// Removes the file at `path` when it stands in `folder` or a folder below it
/// (by real paths, links resolved), is no link itself, and is still the file
/// `stamp` describes. The checks and the removal act on the folder that holds
/// it, held open, so that a folder on the way swapped for a link meanwhile
/// cannot lead the removal elsewhere (that counts as kNotBelow). Says which
/// of this did not hold, or why the removal failed.
RemoveResult RemoveFileBelow(const std::string& folder, const std::string& path, const FileStamp& stamp);

/// A hold on a folder, taken by TryHoldFolder.
struct FolderHold {
  std::intptr_t value = -1;
};

/// How trying to hold a folder went.
enum class HoldStatus {
  kHeld,     // this run alone holds it now
  kBusy,     // another run holds it: WaitForFolder waits for it
  kMissing,  // there is no such folder
  kFailed,   // it cannot be held (see `errorCode`): the run goes on without
};

/// Tries, without waiting, to take the hold that runs writing into `folder`
/// share: the same folder under any spelling, by any account on the machine.
/// `hold` keeps what WaitForFolder and ReleaseFolder need.
HoldStatus TryHoldFolder(const std::string& folder, FolderHold& hold, int& errorCode);

/// Waits until the hold that TryHoldFolder found busy is this run's. False
/// when the wait failed; the hold is then let go.
bool WaitForFolder(FolderHold& hold);

/// Gives up a hold; an empty one is ignored.
void ReleaseFolder(FolderHold hold);

/// Raises the limit on open files as far as the platform allows.
void RaiseOpenFileLimit();

inline OwnedFile& OwnedFile::operator=(OwnedFile&& other) noexcept {
  if (this != &other) {
    if (IsValid()) {
      int ignored = 0;
      CloseFile(handle_, ignored);
    }
    handle_ = other.Release();
  }
  return *this;
}

inline OwnedFile::~OwnedFile() {
  if (IsValid()) {
    int ignored = 0;
    CloseFile(handle_, ignored);
  }
}

inline FileHandle OwnedFile::Release() {
  const FileHandle handle = handle_;
  handle_ = kInvalidFile;
  return handle;
}

}  // namespace vintrel::platform
