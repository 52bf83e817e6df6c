#include "platform/folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <linux/magic.h>
#include <sys/vfs.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/path_at_posix.h"

namespace vintrel::platform {

namespace {

constexpr int kListFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

// The handle is the folder's listing: one descriptor both lists the folder
// and opens what is in it.
DIR* Listing(const OpenFolder& folder) { return reinterpret_cast<DIR*>(folder.handle); }
int Fd(const OpenFolder& folder) { return dirfd(Listing(folder)); }

FolderId IdOf(const struct stat& st) {
  return FolderId{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

OpenResult ListingFailed(int errorCode) {
  switch (errorCode) {
    case ENOENT:
    case ENOTDIR: return OpenResult{OpenStatus::kPathNotFound, errorCode};
    case EACCES:
    case EPERM: return OpenResult{OpenStatus::kAccessDenied, errorCode};
    case ENAMETOOLONG: return OpenResult{OpenStatus::kPathTooLong, errorCode};
    default: return OpenResult{OpenStatus::kOther, errorCode};
  }
}

#ifdef __linux__
// The kernel's own state shown as files: no program keeps its logs there, and
// a walk through them hardly ends (proc alone shows every process's view of
// the whole tree).
bool HoldsLogs(int fd) {
  constexpr uint32_t kConfigfsMagic = 0x62656570;  // not in every linux/magic.h
  struct statfs st;
  if (fstatfs(fd, &st) != 0) return true;
  switch (static_cast<uint32_t>(st.f_type)) {
    case PROC_SUPER_MAGIC:
    case SYSFS_MAGIC:
    case CGROUP_SUPER_MAGIC:
    case CGROUP2_SUPER_MAGIC:
    case DEBUGFS_MAGIC:
    case TRACEFS_MAGIC:
    case SECURITYFS_MAGIC:
    case kConfigfsMagic:
    case DEVPTS_SUPER_MAGIC:
    case BPF_FS_MAGIC:
    case PSTOREFS_MAGIC: return false;
    default: return true;
  }
}
#else
bool HoldsLogs(int) { return true; }
#endif

OpenResult Adopt(int fd, const OpenFolder* parent, OpenFolder& folder) {
  if (fd < 0) return ListingFailed(errno);
  struct stat st;
  if (fstat(fd, &st) != 0) {
    const int errorCode = errno;
    close(fd);
    return ListingFailed(errorCode);
  }
  DIR* listing = fdopendir(fd);
  if (listing == nullptr) {
    const int errorCode = errno;
    close(fd);
    return ListingFailed(errorCode);
  }
  folder.handle = reinterpret_cast<std::intptr_t>(listing);
  folder.id = IdOf(st);
  // A file system is asked its type only where it begins.
  folder.holdsLogs = parent != nullptr && parent->id.device == folder.id.device ? parent->holdsLogs : HoldsLogs(fd);
  return OpenResult{};
}

}  // namespace

OpenResult OpenFolderAt(const std::string& path, OpenFolder& folder) {
  const PathAt at(path);
  if (at.error() != 0) return ListingFailed(at.error());
  return Adopt(openat(at.folder(), at.rest(), kListFlags), nullptr, folder);
}

OpenResult OpenFolderIn(const OpenFolder& parent, const std::string& /*parentPath*/, const std::string& name,
                        bool followLink, OpenFolder& folder) {
  // A folder that was no link when listed is not followed should it be one now.
  return Adopt(openat(Fd(parent), name.c_str(), kListFlags | (followLink ? 0 : O_NOFOLLOW)), &parent, folder);
}

void CloseFolder(OpenFolder& folder) {
  if (folder.handle == -1) return;
  closedir(Listing(folder));
  folder.handle = -1;
}

OpenResult ListFolder(const OpenFolder& folder, const std::string& /*path*/, std::vector<FolderEntry>& entries) {
  entries.clear();
  DIR* dir = Listing(folder);
  const int fd = dirfd(dir);
  bool ownerKnown = false;
  uid_t owner = 0;
  // A read error ends the listing like its regular end: what came so far stays.
  while (const dirent* item = readdir(dir)) {
    const char* name = item->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    FolderEntry entry;
    entry.name = name;
    // Plain files need no stat: a folder of thousands of logs costs one call each otherwise.
    if (item->d_type == DT_REG) {
      entries.push_back(std::move(entry));
      continue;
    }
    struct stat st;
    bool known = false;  // `st` holds the entry's own state
    if (item->d_type == DT_LNK || item->d_type == DT_UNKNOWN) {
      known = fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0;
      if (known && S_ISLNK(st.st_mode)) {
        if (!ownerKnown) {
          struct stat self;
          ownerKnown = fstat(fd, &self) == 0;
          owner = self.st_uid;
        }
        entry.isLink = ownerKnown && MayFollowLink(st.st_uid, owner);
        entry.foreignLink = !entry.isLink;
        known = false;
      }
    }
    // A link is followed here only to learn where it leads.
    if (!known) known = fstatat(fd, name, &st, 0) == 0;
    if (known) {
      entry.isFolder = S_ISDIR(st.st_mode);
      if (entry.isFolder && !entry.foreignLink) entry.id = IdOf(st);
    } else {
      entry.isFolder = item->d_type == DT_DIR;
    }
    entries.push_back(std::move(entry));
  }
  // The platform gives no stable order; the list order breaks the merge's last ties.
  std::sort(entries.begin(), entries.end(), [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
  return OpenResult{};
}

}  // namespace vintrel::platform
