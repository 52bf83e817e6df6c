#include "platform/file.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/uio.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/file_changes.h"

namespace vintrel::platform {

namespace {

int Fd(FileHandle handle) { return static_cast<int>(handle.value); }

// Read once before main, while no other thread can create a file: umask(2)
// can only be read by setting it.
const mode_t kUmask = [] {
  const mode_t mask = umask(022);
  umask(mask);
  return mask;
}();
FileHandle FromFd(int fd) { return FileHandle{fd}; }

bool CurrentFolder(std::string& folder) {
  std::vector<char> buffer(PATH_MAX);
  for (;;) {
    if (getcwd(buffer.data(), buffer.size()) != nullptr) {
      folder.assign(buffer.data());
      return true;
    }
    if (errno != ERANGE) return false;
    buffer.resize(buffer.size() * 2);
  }
}

bool IsFolder(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A missing file and a missing folder on the way to it read differently to the
// user, and the kernel says ENOENT for both.
OpenStatus MissingStatus(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return OpenStatus::kFileNotFound;
  const std::string parent = slash == 0 ? std::string("/") : path.substr(0, slash);
  return IsFolder(parent) ? OpenStatus::kFileNotFound : OpenStatus::kPathNotFound;
}

OpenResult Failed(OpenStatus status, int errorCode) { return OpenResult{status, errorCode}; }

OpenResult FailedOpen(const std::string& path, int errorCode, bool creating) {
  switch (errorCode) {
    case ENOENT:
      // With O_CREAT only a missing folder makes the open fail this way.
      return Failed(creating ? OpenStatus::kPathNotFound : MissingStatus(path), errorCode);
    case ENOTDIR: return Failed(OpenStatus::kPathNotFound, errorCode);
    case EACCES:
    case EPERM: return Failed(OpenStatus::kAccessDenied, errorCode);
    case EWOULDBLOCK:  // a lease held elsewhere refuses the non-blocking open
    case ETXTBSY: return Failed(OpenStatus::kInUse, errorCode);
    case ENAMETOOLONG: return Failed(OpenStatus::kPathTooLong, errorCode);
    case EISDIR:
    case ENXIO:  // a FIFO without reader, a socket or an absent device
    case ENODEV: return Failed(OpenStatus::kNotAFile, errorCode);
    default: return Failed(OpenStatus::kOther, errorCode);
  }
}

void CloseQuietly(int fd) {
  const int saved = errno;
  close(fd);
  errno = saved;
}

// Opens `path` as a fresh open file description (so that locks conflict also
// within this process), makes sure it is a regular file and takes the
// exclusive lock. O_NONBLOCK keeps a FIFO or a lease held elsewhere from
// hanging the open; it is cleared again once the file is known to be regular.
OpenResult OpenLocked(const std::string& path, int flags, mode_t mode, int& handle) {
  const bool creating = (flags & O_CREAT) != 0;
  if (path.find('\0') != std::string::npos) return Failed(OpenStatus::kOther, EINVAL);
  if (creating) BeforeFileChange();
  int fd;
  do {
    fd = open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, mode);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return FailedOpen(path, errno, creating);

  struct stat st;
  if (fstat(fd, &st) != 0) {
    const int errorCode = errno;
    CloseQuietly(fd);
    return Failed(OpenStatus::kOther, errorCode);
  }
  if (!S_ISREG(st.st_mode)) {
    CloseQuietly(fd);
    return Failed(OpenStatus::kNotAFile, 0);
  }
  // Writing through a second name would change a file elsewhere.
  if ((flags & O_NOFOLLOW) != 0 && st.st_nlink > 1) {
    CloseQuietly(fd);
    return Failed(OpenStatus::kLink, 0);
  }

  int locked;
  do {
    locked = flock(fd, LOCK_EX | LOCK_NB);
  } while (locked != 0 && errno == EINTR);
  if (locked != 0 && errno == EWOULDBLOCK) {
    CloseQuietly(fd);
    return Failed(OpenStatus::kInUse, EWOULDBLOCK);
  }
  // Any other lock failure means the file system has no such locks (or not for
  // this access); the file is then opened without them.

  const int statusFlags = fcntl(fd, F_GETFL);
  if (statusFlags != -1) fcntl(fd, F_SETFL, statusFlags & ~O_NONBLOCK);
  handle = fd;
  return OpenResult{};
}

#if VINTREL_LINUX_FEATURES
// A read lease is granted only while nobody has the file open for writing, so
// trying one tells whether a writer still holds the file. The lease is given
// back at once. Should a writer open the file in between, the kernel signals
// the lease holder; SIGURG is ignored by default, where SIGIO would end the
// process. When the probe cannot be made (not the owner, no leases on this
// file system), the answer is unknown and the file counts as free.
bool OpenForWritingElsewhere(int fd) {
  if (fcntl(fd, F_SETSIG, SIGURG) != 0) return false;
  if (fcntl(fd, F_SETLEASE, F_RDLCK) == 0) {
    fcntl(fd, F_SETLEASE, F_UNLCK);
    return false;
  }
  return errno == EAGAIN;
}
#else
// Without leases a writer shows only through its lock; one that takes none is
// caught later, when the source's stamp has changed before it is deleted.
bool OpenForWritingElsewhere(int) { return false; }
#endif

bool IsLink(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// The group's bits stay only for the group the sources share; members of any
// other group get no more than everyone else. The owner, the account that
// could read every source, keeps reading and writing its own result.
mode_t ModeFor(const FileAccess& access, gid_t group) {
  mode_t mode = (static_cast<mode_t>(access.mode) & 0777) | 0600;
  if (access.group < 0 || static_cast<int64_t>(group) != access.group) {
    mode = (mode & ~static_cast<mode_t>(070)) | (mode & ((mode & 07) << 3));
  }
  return mode;
}

// A new file never exists with more access than it is to have.
mode_t CreationMode(const FileAccess& access) {
  return access.limited ? static_cast<mode_t>((access.mode & 0666) | 0600) : 0666;
}

// Sets `access` on the open file. False when the file keeps more access than
// it may have (it belongs to someone else, say).
bool GiveAccess(int fd, const FileAccess& access) {
  if (!access.limited) return true;
  struct stat st;
  if (fstat(fd, &st) != 0) return false;
  gid_t group = st.st_gid;
  // Root may give any group, an owner one of its own; otherwise it stays.
  if (access.group >= 0 && static_cast<int64_t>(group) != access.group &&
      fchown(fd, static_cast<uid_t>(-1), static_cast<gid_t>(access.group)) == 0) {
    group = static_cast<gid_t>(access.group);
  }
  const mode_t wanted = ModeFor(access, group);
  const mode_t now = st.st_mode & 0777;
  if (now == wanted) return true;
  return fchmod(fd, wanted) == 0 || (now & ~wanted) == 0;
}

}  // namespace

void NarrowAccess(FileAccess& access, const std::string& path) {
  // A file this account cannot read gives nothing to the result.
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || faccessat(AT_FDCWD, path.c_str(), R_OK, AT_EACCESS) != 0) return;
  if (!access.limited) {
    access.limited = true;
    access.mode = 0666 & ~kUmask;
    access.group = static_cast<int64_t>(st.st_gid);
  } else if (static_cast<int64_t>(st.st_gid) != access.group) {
    access.group = -1;
  }
  access.mode &= st.st_mode & 0777;
}

std::size_t MaxPathLength() { return PATH_MAX - 1; }

bool AbsolutePath(std::string_view path, std::string& absolute) {
  std::string joined;
  if (path.empty() || path.front() != '/') {
    if (!CurrentFolder(joined)) return false;
    joined += '/';
  }
  joined.append(path);

  absolute.clear();
  absolute.reserve(joined.size());
  absolute.push_back('/');
  std::size_t position = 0;
  while (position < joined.size()) {
    std::size_t next = joined.find('/', position);
    if (next == std::string::npos) next = joined.size();
    const std::string_view part(joined.data() + position, next - position);
    position = next + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      const std::size_t slash = absolute.rfind('/');
      absolute.resize(slash == 0 ? 1 : slash);
      continue;
    }
    if (absolute.back() != '/') absolute += '/';
    absolute.append(part);
  }
  if (!path.empty() && path.back() == '/' && absolute.back() != '/') absolute += '/';
  return true;
}

OpenResult OpenExclusiveForReading(const std::string& path, FileHandle& handle) {
  int fd = -1;
  OpenResult result = OpenLocked(path, O_RDONLY, 0, fd);
  if (result.status != OpenStatus::kOk) return result;
  if (OpenForWritingElsewhere(fd)) {
    CloseQuietly(fd);
    return Failed(OpenStatus::kInUse, EAGAIN);
  }
#ifdef POSIX_FADV_SEQUENTIAL  // macOS has no such advice
  posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
  handle = FromFd(fd);
  return result;
}

OpenResult OpenExclusiveForWriting(const std::string& path, FileHandle& handle, const FileAccess& access) {
  int fd = -1;
  const mode_t mode = CreationMode(access);
  // No O_TRUNC: the file is emptied only once the lock is ours. Read access
  // lets the writer check what it wrote; a write-only file still opens.
  OpenResult result = OpenLocked(path, O_RDWR | O_CREAT | O_NOFOLLOW, mode, fd);
  if (result.status == OpenStatus::kAccessDenied) result = OpenLocked(path, O_WRONLY | O_CREAT | O_NOFOLLOW, mode, fd);
  if (result.status == OpenStatus::kOther && result.errorCode == ELOOP && IsLink(path)) {
    return Failed(OpenStatus::kLink, ELOOP);
  }
  if (result.status != OpenStatus::kOk) return result;
  if (!GiveAccess(fd, access)) {
    CloseQuietly(fd);
    return Failed(OpenStatus::kAccessDenied, EPERM);
  }
  // A file that is empty already is left alone: cutting it anyway makes some
  // file systems write it out on close as if it had been replaced.
  struct stat st;
  int cut = 0;
  if (fstat(fd, &st) != 0 || st.st_size != 0) {
    BeforeFileChange();
    do {
      cut = ftruncate(fd, 0);
    } while (cut != 0 && errno == EINTR);
  }
  if (cut != 0) {
    const int errorCode = errno;
    CloseQuietly(fd);
    return FailedOpen(path, errorCode, true);
  }
  handle = FromFd(fd);
  return result;
}

namespace {

#if VINTREL_LINUX_FEATURES
bool OpenUnnamedForWriting(const std::string& folder, FileHandle& handle, const FileAccess& access) {
  BeforeFileChange();
  const int fd = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, CreationMode(access));
  if (fd < 0) return false;
  if (!GiveAccess(fd, access)) {
    CloseQuietly(fd);
    return false;
  }
  handle = FromFd(fd);
  return true;
}

bool LinkUnnamedFile(FileHandle handle, const std::string& path) {
  BeforeFileChange();
  // Linking through /proc needs no privilege, unlike AT_EMPTY_PATH.
  const std::string self = "/proc/self/fd/" + std::to_string(Fd(handle));
  return linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0;
}
#else
// No file without a name here: new files bear a name of their own.
bool OpenUnnamedForWriting(const std::string&, FileHandle&, const FileAccess&) { return false; }

bool LinkUnnamedFile(FileHandle, const std::string&) {
  errno = ENOTSUP;
  return false;
}
#endif

std::string FolderOfPath(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

std::string InFolder(const std::string& folder, std::string_view name) {
  std::string path = folder.empty() ? std::string(".") : folder;
  if (!path.empty() && path.back() != '/') path += '/';
  path.append(name);
  return path;
}

// Makes the names in `folder` durable, a rename's or a new link's.
bool SyncFolder(const std::string& folder) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  BeforeFileChange();
  const bool synced = fsync(fd) == 0 || errno == EINVAL || errno == EROFS;
  close(fd);
  return synced;
}

bool RemoveName(const std::string& path) {
  BeforeFileChange();
  return unlink(path.c_str()) == 0;
}

}  // namespace

OpenResult CheckReplaceable(const std::string& path) {
  int fd = -1;
  OpenResult result = OpenLocked(path, O_RDWR | O_NOFOLLOW, 0, fd);
  if (result.status == OpenStatus::kAccessDenied) result = OpenLocked(path, O_WRONLY | O_NOFOLLOW, 0, fd);
  if (result.status == OpenStatus::kFileNotFound) return OpenResult{};
  if (result.status == OpenStatus::kOther && result.errorCode == ELOOP && IsLink(path)) {
    return Failed(OpenStatus::kLink, ELOOP);
  }
  if (result.status == OpenStatus::kOk) CloseQuietly(fd);
  return result;
}

OpenResult CreateNewFile(const std::string& folder, std::string_view tempName, const FileAccess& access,
                         FileHandle& handle, NewFileName& name) {
  name.temporary = InFolder(folder, tempName);
  name.borne = false;
  if (OpenUnnamedForWriting(folder.empty() ? std::string(".") : folder, handle, access)) return OpenResult{};
  // A name left by a run that died is the next run's to remove; one made
  // meanwhile by someone else fails the exclusive create, never followed.
  RemoveName(name.temporary);
  int fd = -1;
  const OpenResult result =
      OpenLocked(name.temporary, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, CreationMode(access), fd);
  if (result.status != OpenStatus::kOk) return result;
  name.borne = true;
  if (!GiveAccess(fd, access)) {
    CloseQuietly(fd);
    ForgetNewFile(name);
    return Failed(OpenStatus::kAccessDenied, EPERM);
  }
  handle = FromFd(fd);
  return result;
}

OpenResult PlaceNewFile(FileHandle handle, NewFileName& name, const std::string& path, bool flushFirst) {
  const std::string folder = FolderOfPath(name.temporary);
  if (!name.borne) {
    RemoveName(name.temporary);
    if (!LinkUnnamedFile(handle, name.temporary)) return FailedOpen(path, errno, true);
    name.borne = true;
  }
  if (flushFirst) {
    BeforeFileChange();
    if (fsync(Fd(handle)) != 0 && errno != EINVAL && errno != EROFS) return Failed(OpenStatus::kOther, errno);
    if (!SyncFolder(folder)) return Failed(OpenStatus::kOther, errno);
  }
  BeforeFileChange();
  if (rename(name.temporary.c_str(), path.c_str()) != 0) {
    const int errorCode = errno;
    return errorCode == EISDIR ? Failed(OpenStatus::kNotAFile, errorCode) : FailedOpen(path, errorCode, true);
  }
  name.borne = false;
  SyncFolder(folder);
  return OpenResult{};
}

void ForgetNewFile(NewFileName& name) {
  if (name.borne) RemoveName(name.temporary);
  name.borne = false;
}

bool OpenScratchFile(const std::string& folder, FileHandle& handle, const FileAccess& access, int& errorCode) {
  if (OpenUnnamedForWriting(folder, handle, access)) return true;
  // A name of our own, made here and never followed, gone again at once.
  static std::atomic<uint32_t> serial{0};
  const std::string prefix = folder + (!folder.empty() && folder.back() == '/' ? "" : "/") + ".vintrel-scratch-" +
                             std::to_string(getpid()) + "-";
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string path = prefix + std::to_string(serial++);
    BeforeFileChange();
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, CreationMode(access));
    if (fd < 0) {
      if (errno == EEXIST) continue;
      errorCode = errno;
      return false;
    }
    RemoveName(path);
    if (!GiveAccess(fd, access)) {
      CloseQuietly(fd);
      errorCode = EPERM;
      return false;
    }
    handle = FromFd(fd);
    return true;
  }
  errorCode = EEXIST;
  return false;
}

std::ptrdiff_t ReadBytesAt(FileHandle handle, uint64_t offset, char* data, std::size_t size, int& errorCode) {
  for (;;) {
    const ssize_t count = pread(Fd(handle), data, size, static_cast<off_t>(offset));
    if (count >= 0) return count;
    if (errno != EINTR) {
      errorCode = errno;
      return -1;
    }
  }
}

FileHandle OpenReadBack(FileHandle handle) { return FromFd(fcntl(Fd(handle), F_DUPFD_CLOEXEC, 0)); }

bool FileSize(FileHandle handle, uint64_t& size) {
  struct stat st;
  if (fstat(Fd(handle), &st) != 0) return false;
  size = static_cast<uint64_t>(st.st_size);
  return true;
}

// Calls `write` (one pwrite-like call) again while a signal interrupts it.
// The count written, or 0 with `errorCode` set: no progress and no reason
// given counts as a full device.
template <typename Write>
std::size_t WriteSome(Write&& write, int& errorCode) {
  for (;;) {
    const ssize_t wrote = write();
    if (wrote > 0) return static_cast<std::size_t>(wrote);
    if (wrote < 0 && errno == EINTR) continue;
    errorCode = wrote < 0 ? errno : ENOSPC;
    return 0;
  }
}

bool WriteBytesAt(FileHandle handle, uint64_t offset, const char* data, std::size_t size, int& errorCode) {
  BeforeFileChange();
  while (size > 0) {
    const std::size_t count =
        WriteSome([&] { return pwrite(Fd(handle), data, size, static_cast<off_t>(offset)); }, errorCode);
    if (count == 0) return false;
    data += count;
    size -= count;
    offset += count;
  }
  return true;
}

bool WritesSpansAtOnce() { return true; }

bool WriteSpansAt(FileHandle handle, uint64_t offset, const ByteSpan* spans, std::size_t count, int& errorCode) {
  BeforeFileChange();
  constexpr std::size_t kMaxVectors = 64;
  iovec vectors[kMaxVectors];
  std::size_t next = 0;  // the first span not yet in `vectors`
  std::size_t filled = 0;
  std::size_t first = 0;  // the first vector not yet written
  while (next < count || first < filled) {
    if (first == filled) {
      first = 0;
      filled = 0;
    }
    while (next < count && filled < kMaxVectors) {
      if (spans[next].size > 0) vectors[filled++] = iovec{const_cast<char*>(spans[next].data), spans[next].size};
      ++next;
    }
    if (first == filled) continue;
    const std::size_t wrote = WriteSome(
        [&] {
          return pwritev(Fd(handle), vectors + first, static_cast<int>(filled - first), static_cast<off_t>(offset));
        },
        errorCode);
    if (wrote == 0) return false;
    offset += wrote;
    // A short write leaves the rest of the vectors for the next call.
    std::size_t left = wrote;
    while (first < filled && left >= vectors[first].iov_len) left -= vectors[first++].iov_len;
    if (left > 0) {
      vectors[first].iov_base = static_cast<char*>(vectors[first].iov_base) + left;
      vectors[first].iov_len -= left;
    }
  }
  return true;
}

bool SetFileSize(FileHandle handle, uint64_t size, int& errorCode) {
  BeforeFileChange();
  while (ftruncate(Fd(handle), static_cast<off_t>(size)) != 0) {
    if (errno == EINTR) continue;
    errorCode = errno;
    return false;
  }
  return true;
}

bool CloseFile(FileHandle handle, int& errorCode) {
  // Unlock explicitly: a forked child may still share the open file description.
  flock(Fd(handle), LOCK_UN);
  // On Linux the descriptor is gone even when close reports EINTR; no retry.
  if (close(Fd(handle)) != 0 && errno != EINTR) {
    errorCode = errno;
    return false;
  }
  return true;
}

std::string ErrorMessage(int errorCode) { return std::strerror(errorCode); }

bool RenameReplacing(const std::string& from, const std::string& to, int* errorCode) {
  const auto fail = [&](int error) {
    if (errorCode != nullptr) *errorCode = error;
    return false;
  };
  struct stat fromStat;
  struct stat toStat;
  if (lstat(from.c_str(), &fromStat) != 0) return fail(errno);
  // rename(2) succeeds without doing anything when both names are one file; the
  // caller must learn that nothing moved.
  if (lstat(to.c_str(), &toStat) == 0 && fromStat.st_dev == toStat.st_dev && fromStat.st_ino == toStat.st_ino) {
    return fail(EINVAL);
  }
  BeforeFileChange();
  if (rename(from.c_str(), to.c_str()) != 0) return fail(errno);
  // The new name itself lives in the folder; make it durable as well.
  SyncFolder(FolderOfPath(to));
  return true;
}

uint64_t FreeSpace(const std::string& folder) {
  struct statvfs st;
  if (statvfs(folder.c_str(), &st) != 0) return 0;
  return static_cast<uint64_t>(st.f_bavail) * st.f_frsize;
}

uint64_t FileSizeAt(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
  return static_cast<uint64_t>(st.st_size);
}

bool FileExists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

bool FlushToDisk(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return false;
  BeforeFileChange();
  const bool synced = fsync(fd) == 0 || errno == EINVAL || errno == EROFS;
  close(fd);
  return synced;
}

namespace {

// Nanoseconds where the system keeps them under either usual name, else whole
// seconds; a write that keeps the size within that second then goes unseen.
template <typename Stat>
int64_t ModifiedTime(const Stat& st) {
  constexpr int64_t kNano = 1000000000;
  if constexpr (requires { st.st_mtim.tv_nsec; }) {
    return static_cast<int64_t>(st.st_mtim.tv_sec) * kNano + st.st_mtim.tv_nsec;
  } else if constexpr (requires { st.st_mtimespec.tv_nsec; }) {
    return static_cast<int64_t>(st.st_mtimespec.tv_sec) * kNano + st.st_mtimespec.tv_nsec;
  } else {
    return static_cast<int64_t>(st.st_mtime) * kNano;
  }
}

FileStamp StampOf(const struct stat& st) {
  return FileStamp{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino),
                   static_cast<uint64_t>(st.st_size), ModifiedTime(st)};
}

}  // namespace

namespace {

bool RealPath(const std::string& path, std::string& real) {
  char* resolved = realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return false;
  real.assign(resolved);
  std::free(resolved);
  return true;
}

// Folders are only walked through; O_PATH (Linux) and O_SEARCH need no right
// to list them.
#if VINTREL_LINUX_FEATURES
constexpr int kWalkFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
#elif defined(O_SEARCH)
constexpr int kWalkFlags = O_SEARCH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
#else
constexpr int kWalkFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
#endif

}  // namespace

namespace {

RemoveResult NotRemoved(RemoveStatus status) { return RemoveResult{status, OpenStatus::kOk, 0}; }

RemoveResult RemovalRefused(const std::string& path, int errorCode) {
  const OpenResult failure = FailedOpen(path, errorCode, false);
  return RemoveResult{RemoveStatus::kFailed, failure.status, errorCode};
}

}  // namespace

RemoveResult RemoveFileBelow(const std::string& folder, const std::string& path, const FileStamp& stamp) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos || slash + 1 == path.size()) return RemovalRefused(path, ENOENT);
  const std::string name = path.substr(slash + 1);
  std::string base;
  std::string parent;
  if (!RealPath(folder, base)) return RemovalRefused(folder, errno);
  if (!RealPath(slash == 0 ? "/" : path.substr(0, slash), parent)) return RemovalRefused(path, errno);
  if (base.back() != '/') base += '/';
  if (parent.back() != '/') parent += '/';
  if (parent.compare(0, base.size(), base) != 0) return NotRemoved(RemoveStatus::kNotBelow);

  int dir = open(base.c_str(), kWalkFlags);
  std::size_t position = base.size();
  while (dir >= 0 && position < parent.size()) {
    const std::size_t next = parent.find('/', position);
    const std::string part = parent.substr(position, next - position);
    position = next + 1;
    const int inner = openat(dir, part.c_str(), kWalkFlags);
    CloseQuietly(dir);
    dir = inner;
  }
  if (dir < 0) {
    // A folder on the way became a link, or something else, since it was read.
    if (errno == ELOOP || errno == ENOTDIR) return NotRemoved(RemoveStatus::kNotBelow);
    return RemovalRefused(path, errno);
  }
  struct stat st;
  RemoveResult result;
  if (fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    result = RemovalRefused(path, errno);
  } else if (S_ISLNK(st.st_mode)) {
    result = NotRemoved(RemoveStatus::kLink);
  } else if (!S_ISREG(st.st_mode) || StampOf(st) != stamp) {
    result = NotRemoved(RemoveStatus::kChanged);
  } else {
    BeforeFileChange();
    if (unlinkat(dir, name.c_str(), 0) != 0) result = RemovalRefused(path, errno);
  }
  CloseQuietly(dir);
  return result;
}

bool StampFile(const std::string& path, FileStamp& stamp) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return false;
  stamp = StampOf(st);
  return true;
}

bool StampOpenFile(FileHandle handle, FileStamp& stamp) {
  struct stat st;
  if (fstat(Fd(handle), &st) != 0) return false;
  stamp = StampOf(st);
  return true;
}

HoldStatus TryHoldFolder(const std::string& folder, FolderHold& hold, int& errorCode) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    errorCode = errno;
    return errno == ENOENT || errno == ENOTDIR ? HoldStatus::kMissing : HoldStatus::kFailed;
  }
  int locked;
  do {
    locked = flock(fd, LOCK_EX | LOCK_NB);
  } while (locked != 0 && errno == EINTR);
  if (locked == 0 || errno == EWOULDBLOCK) {
    hold = FolderHold{fd};
    return locked == 0 ? HoldStatus::kHeld : HoldStatus::kBusy;
  }
  errorCode = errno;
  CloseQuietly(fd);
  return HoldStatus::kFailed;
}

bool WaitForFolder(FolderHold& hold) {
  const int fd = static_cast<int>(hold.value);
  int locked;
  do {
    locked = flock(fd, LOCK_EX);
  } while (locked != 0 && errno == EINTR);
  if (locked == 0) return true;
  CloseQuietly(fd);
  hold = FolderHold{};
  return false;
}

void ReleaseFolder(FolderHold hold) {
  if (hold.value < 0) return;
  const int fd = static_cast<int>(hold.value);
  flock(fd, LOCK_UN);
  close(fd);
}

void RaiseOpenFileLimit() {
  struct rlimit limit;
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max) return;
  limit.rlim_cur = limit.rlim_max;
  if (setrlimit(RLIMIT_NOFILE, &limit) == 0) return;
#ifdef OPEN_MAX
  // Some systems report an unlimited hard limit but take no more than this.
  limit.rlim_cur = OPEN_MAX;
  setrlimit(RLIMIT_NOFILE, &limit);
#endif
}

}  // namespace vintrel::platform
