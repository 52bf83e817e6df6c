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
#include "platform/path_at_posix.h"

namespace vintrel::platform {

PathAt::PathAt(const std::string& path) : rest_(path.c_str()) {
  constexpr std::size_t kLongest = PATH_MAX - 1;
  std::size_t position = 0;
  std::string piece;
  while (path.size() - position > kLongest) {
    // The most whole names that one call takes; no name is near that long.
    const std::size_t cut = path.rfind('/', position + kLongest);
    if (cut == std::string::npos || cut <= position) {
      error_ = ENAMETOOLONG;
      return;
    }
    piece.assign(path, position, cut - position);
    const int next = openat(folder_, piece.c_str(), kPassFlags);
    if (next < 0) {
      error_ = errno;
      return;
    }
    if (folder_ >= 0) close(folder_);
    folder_ = next;
    position = cut + 1;
  }
  // A path that ended where a piece did names the folder reached.
  rest_ = position == 0 || position < path.size() ? path.c_str() + position : ".";
}

PathAt::~PathAt() {
  if (folder_ >= 0) close(folder_);
}

bool MayFollowLink(uid_t linkOwner, uid_t folderOwner) {
  return linkOwner == 0 || linkOwner == geteuid() || linkOwner == folderOwner;
}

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

// stat(2) or lstat(2) (`flags` AT_SYMLINK_NOFOLLOW) for a path of any length;
// false with errno set when it fails.
bool StatPath(const std::string& path, struct stat& st, int flags = 0) {
  const PathAt at(path);
  if (at.error() != 0) {
    errno = at.error();
    return false;
  }
  return fstatat(at.folder(), at.rest(), &st, flags) == 0;
}

bool IsFolder(const std::string& path) {
  struct stat st;
  return StatPath(path, st) && S_ISDIR(st.st_mode);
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
OpenResult OpenLocked(const std::string& path, int flags, mode_t mode, int& handle, off_t* size = nullptr) {
  const bool creating = (flags & O_CREAT) != 0;
  if (path.find('\0') != std::string::npos) return Failed(OpenStatus::kOther, EINVAL);
  if (creating) BeforeFileChange();
  const PathAt at(path);
  if (at.error() != 0) return FailedOpen(path, at.error(), creating);
  int fd;
  do {
    fd = openat(at.folder(), at.rest(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, mode);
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
  if ((flags & O_CREAT) != 0 && st.st_nlink > 1) {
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

  // The file's status flags are the ones it was opened with: of these only
  // O_NONBLOCK is one that F_SETFL changes.
  fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  if (size != nullptr) *size = st.st_size;
  handle = fd;
  return OpenResult{};
}

#if VINTREL_LINUX_FEATURES
// A read lease is granted only while nobody has the file open for writing, so
// trying one tells whether a writer still holds the file. The lease is given
// back at once. Should a writer open the file in between, the kernel signals
// the lease holder, by default with SIGIO, which would end the process. It
// is ignored from the first probe on, unless the program handles it: once
// for the process, not a call for each of thousands of sources. When the
// probe cannot be made (not the owner, no leases on this file system), the
// answer is unknown and the file counts as free.
bool LeaseSignalIgnored() {
  struct sigaction current;
  if (sigaction(SIGIO, nullptr, &current) != 0) return false;
  if (current.sa_handler != SIG_DFL) return true;
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  return sigaction(SIGIO, &ignore, nullptr) == 0;
}

bool OpenForWritingElsewhere(int fd) {
  static const bool kSignalIgnored = LeaseSignalIgnored();
  if (!kSignalIgnored && fcntl(fd, F_SETSIG, SIGURG) != 0) return false;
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
  return StatPath(path, st, AT_SYMLINK_NOFOLLOW) && S_ISLNK(st.st_mode);
}

// The group's bits stay only for the group the sources share; members of any
// other group get no more than everyone else. The owner, the account that
// could read every source, keeps reading and writing its own result.
mode_t ModeFor(const FileAccess& access, gid_t group) {
  mode_t mode = (static_cast<mode_t>(access.mode) & 0777) | 0600;
  if (access.group < 0 || static_cast<int64_t>(group) != access.group) {
    mode = (mode & ~static_cast<mode_t>(070)) | (mode & ((mode & 07) << 3));
  }
  // Nor may the group read what it could not reach.
  if (access.folderGroup != FileAccess::kAnyGroup && access.folderGroup != static_cast<int64_t>(group)) {
    mode &= ~static_cast<mode_t>(070);
  }
  return mode;
}

// A new file never exists with more access than it is to have: its group,
// not known yet, gets no more than it would without the folders' group.
mode_t CreationMode(const FileAccess& access) {
  if (!access.limited) return 0666;
  mode_t mode = static_cast<mode_t>((access.mode & 0666) | 0600);
  if (access.folderGroup != FileAccess::kAnyGroup) mode &= ~static_cast<mode_t>(060);
  return mode;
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

std::string FolderOfPath(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

namespace {

bool SameFolder(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Calls `visit` with the state of each folder from the open `folder` up to
// the root, its real path whatever links led to it, until `visit` returns
// false. False when a folder on the way could not be seen. Each folder above
// is looked at by "../.." from `folder`, one call each, none opened.
template <typename Visit>
bool WalkUp(int folder, Visit&& visit) {
  struct stat st;
  if (fstat(folder, &st) != 0) return false;
  int from = -1;   // a folder above `folder` opened where the path up grew too long
  std::string up;  // from `from` (else `folder`) to the folder above `st`'s
  bool seen = true;
  while (visit(st)) {
    if (up.size() + 3 >= PATH_MAX) {
      const int next = openat(from >= 0 ? from : folder, up.c_str(), kPassFlags);
      if (from >= 0) CloseQuietly(from);
      from = next;
      up.clear();
      if (from < 0) {
        seen = false;
        break;
      }
    }
    up += up.empty() ? ".." : "/..";
    struct stat above;
    seen = fstatat(from >= 0 ? from : folder, up.c_str(), &above, 0) == 0;
    // The root is its own parent.
    if (!seen || SameFolder(above, st)) break;
    st = above;
  }
  if (from >= 0) CloseQuietly(from);
  return seen;
}

// Opens the folder that holds the last name of `path`, as the system reaches
// it (links on the way followed), and gives that name; -1 when it cannot.
int OpenHoldingFolder(const std::string& path, std::string& name) {
  const PathAt at(path);
  if (at.error() != 0) return -1;
  const std::string_view rest = at.rest();
  const std::size_t slash = rest.rfind('/');
  name.assign(slash == std::string_view::npos ? rest : rest.substr(slash + 1));
  const std::string folder = slash == std::string_view::npos ? std::string(".")
                             : slash == 0                    ? std::string("/")
                                                             : std::string(rest.substr(0, slash));
  return openat(at.folder(), folder.c_str(), kPassFlags);
}

// Opens the folder in which the file at `path` really stands: a link at the
// end followed as well, as often as the system would; -1 when it cannot.
int OpenRealFolderOf(const std::string& path) {
  constexpr int kMostLinks = 40;
  std::string name;
  int folder = OpenHoldingFolder(path, name);
  for (int links = 0; folder >= 0; ++links) {
    char target[PATH_MAX];
    const ssize_t length = readlinkat(folder, name.c_str(), target, sizeof target);
    if (length < 0 && errno == EINVAL) return folder;  // no link
    if (length < 0 || static_cast<std::size_t>(length) >= sizeof target || links == kMostLinks) {
      CloseQuietly(folder);
      return -1;
    }
    // The target is read from the link's folder, as the system reads it.
    const std::string_view link(target, static_cast<std::size_t>(length));
    const std::size_t slash = link.rfind('/');
    name.assign(slash == std::string_view::npos ? link : link.substr(slash + 1));
    const std::string above = slash == std::string_view::npos ? std::string(".")
                              : slash == 0                    ? std::string("/")
                                                              : std::string(link.substr(0, slash));
    const int next = openat(folder, above.c_str(), kPassFlags);
    CloseQuietly(folder);
    folder = next;
  }
  return -1;
}

}  // namespace

uint64_t NarrowAccess(FileAccess& access, const std::string& path) {
  struct stat st;
  bool isLink = false;
  uint64_t size = 0;
  {
    const PathAt at(path);
    if (at.error() != 0 || fstatat(at.folder(), at.rest(), &st, AT_SYMLINK_NOFOLLOW) != 0) return 0;
    isLink = S_ISLNK(st.st_mode);
    if (isLink && fstatat(at.folder(), at.rest(), &st, 0) != 0) return 0;
    if (S_ISREG(st.st_mode)) size = static_cast<uint64_t>(st.st_size);
    // A file this account cannot read gives nothing to the result.
    if (faccessat(at.folder(), at.rest(), R_OK, AT_EACCESS) != 0) return size;
  }
  if (!access.limited) {
    access.limited = true;
    access.mode = 0666 & ~kUmask;
    access.group = static_cast<int64_t>(st.st_gid);
  } else if (static_cast<int64_t>(st.st_gid) != access.group) {
    access.group = -1;
  }
  access.mode &= st.st_mode & 0777;
  // The folders can take away no more than is left.
  if ((access.mode & 07) == 0 && ((access.mode & 070) == 0 || access.folderGroup == -1)) return size;

  // Who cannot pass a folder on the way cannot read the file either, and is
  // not to read it in the result. A folder that cannot be seen may keep
  // anyone out.
  const auto pass = [&](const struct stat& folder) {
    if ((folder.st_mode & S_IXOTH) != 0) return true;
    access.mode &= ~static_cast<uint32_t>(07);
    const int64_t group = static_cast<int64_t>(folder.st_gid);
    const bool groupPasses =
        (folder.st_mode & S_IXGRP) != 0 && (access.folderGroup == FileAccess::kAnyGroup || access.folderGroup == group);
    access.folderGroup = groupPasses ? group : -1;
    return true;
  };
  // The way up from a folder narrows the same each time: it is walked once
  // for all the sources it holds.
  std::string holding = FolderOfPath(path);
  if (!isLink && holding == access.walkedFolder) return size;
  std::string name;
  const int folder = isLink ? OpenRealFolderOf(path) : OpenHoldingFolder(path, name);
  if (folder < 0 || !WalkUp(folder, pass)) {
    access.mode &= ~static_cast<uint32_t>(07);
    access.folderGroup = -1;
  }
  if (folder >= 0) CloseQuietly(folder);
  if (!isLink) access.walkedFolder = std::move(holding);
  return size;
}

// Past the system's own limit a path is walked a piece at a time; this bound
// only keeps a path's text from growing without end.
std::size_t MaxPathLength() { return (std::size_t{1} << 20) - 1; }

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

namespace {

enum class LinkKind { kNone, kTrusted, kForeign };

// Whether `path` names a link, and if so whether it may be followed (see
// MayFollowLink).
LinkKind KindOfLink(const std::string& path) {
  std::string name;
  const int folder = OpenHoldingFolder(path, name);
  if (folder < 0) return LinkKind::kNone;
  struct stat link;
  struct stat holder;
  LinkKind kind = LinkKind::kNone;
  if (fstatat(folder, name.c_str(), &link, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(link.st_mode)) {
    kind = fstat(folder, &holder) == 0 && MayFollowLink(link.st_uid, holder.st_uid) ? LinkKind::kTrusted
                                                                                    : LinkKind::kForeign;
  }
  CloseQuietly(folder);
  return kind;
}

}  // namespace

OpenResult OpenExclusiveForReading(const std::string& path, FileHandle& handle) {
  int fd = -1;
  off_t size = 0;
  OpenResult result = OpenLocked(path, O_RDONLY | O_NOFOLLOW, 0, fd, &size);
  // A link is followed only as the search follows one: a link of another
  // account put in a log's place since is refused. (BSDs say EMLINK.)
  if (result.status == OpenStatus::kOther && (result.errorCode == ELOOP || result.errorCode == EMLINK)) {
    switch (KindOfLink(path)) {
      case LinkKind::kNone: break;
      case LinkKind::kTrusted: result = OpenLocked(path, O_RDONLY, 0, fd, &size); break;
      case LinkKind::kForeign: return Failed(OpenStatus::kForeignLink, 0);
    }
  }
  if (result.status != OpenStatus::kOk) return result;
  if (OpenForWritingElsewhere(fd)) {
    CloseQuietly(fd);
    return Failed(OpenStatus::kInUse, EAGAIN);
  }
  result.size = static_cast<uint64_t>(size);
#ifdef POSIX_FADV_SEQUENTIAL  // macOS has no such advice
  // A small file is read whole by the usual read-ahead; the advice would
  // only cost a call for each of thousands of them.
  constexpr off_t kAdvisedSize = off_t{1} << 20;
  if (size >= kAdvisedSize) posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
  handle = FromFd(fd);
  return result;
}

OpenResult OpenExclusiveForWriting(const std::string& path, FileHandle& handle, const FileAccess& access) {
  // What becomes of a written file (renamed, flushed, named) takes its path
  // whole: one too long for that is refused before anything is written.
  if (path.size() > PATH_MAX - 1) return Failed(OpenStatus::kPathTooLong, ENAMETOOLONG);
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
  if (result.status != OpenStatus::kOk) return result;
  // A second name would leave the other file to whoever made it.
  struct stat st;
  const bool secondName = fstat(fd, &st) == 0 && st.st_nlink > 1;
  CloseQuietly(fd);
  return secondName ? Failed(OpenStatus::kLink, 0) : result;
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
  if (!StatPath(path, st) || !S_ISREG(st.st_mode)) return 0;
  return static_cast<uint64_t>(st.st_size);
}

bool FileExists(const std::string& path) {
  struct stat st;
  return StatPath(path, st);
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

RemoveResult NotRemoved(RemoveStatus status) { return RemoveResult{status, OpenStatus::kOk, 0}; }

RemoveResult RemovalRefused(const std::string& path, int errorCode) {
  const OpenResult failure = FailedOpen(path, errorCode, false);
  return RemoveResult{RemoveStatus::kFailed, failure.status, errorCode};
}

}  // namespace

RemoveResult RemoveFileBelow(const std::string& folder, const std::string& path, const FileStamp& stamp) {
  struct stat base;
  if (!StatPath(folder, base)) return RemovalRefused(folder, errno);
  if (!S_ISDIR(base.st_mode)) return NotRemoved(RemoveStatus::kNotBelow);
  // Everything is checked on, and removed from, the one folder held open: a
  // folder on the way swapped for a link meanwhile changes nothing.
  std::string name;
  const int parent = OpenHoldingFolder(path, name);
  if (parent < 0) {
    // A folder on the way became a link, or something else, since it was read.
    if (errno == ELOOP || errno == ENOTDIR) return NotRemoved(RemoveStatus::kNotBelow);
    return RemovalRefused(path, errno);
  }
  bool below = false;
  WalkUp(parent, [&](const struct stat& st) {
    below = SameFolder(st, base);
    return !below;
  });
  struct stat st;
  RemoveResult result;
  if (!below) {
    result = NotRemoved(RemoveStatus::kNotBelow);
  } else if (name.empty() || name == "." || name == "..") {
    result = RemovalRefused(path, EISDIR);
  } else if (fstatat(parent, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    result = RemovalRefused(path, errno);
  } else if (S_ISLNK(st.st_mode)) {
    result = NotRemoved(RemoveStatus::kLink);
  } else if (!S_ISREG(st.st_mode) || StampOf(st) != stamp) {
    result = NotRemoved(RemoveStatus::kChanged);
  } else {
    BeforeFileChange();
    if (unlinkat(parent, name.c_str(), 0) != 0) result = RemovalRefused(path, errno);
  }
  CloseQuietly(parent);
  return result;
}

bool StampFile(const std::string& path, FileStamp& stamp) {
  struct stat st;
  if (!StatPath(path, st)) return false;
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
