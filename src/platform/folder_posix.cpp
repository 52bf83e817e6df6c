#include "platform/folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace vintrel::platform {

namespace {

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

}  // namespace

OpenResult ListFolder(const std::string& folder, std::vector<FolderEntry>& entries) {
  entries.clear();
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return ListingFailed(errno);
  const int dirFd = dirfd(dir);
  // A read error ends the listing like its regular end: what came so far stays.
  while (const dirent* item = readdir(dir)) {
    const char* name = item->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    FolderEntry entry;
    entry.name = name;
    // Plain files need no stat: a folder of thousands of logs costs one call each otherwise.
    if (item->d_type != DT_REG) {
      struct stat st;
      if (fstatat(dirFd, name, &st, 0) == 0) {
        entry.isFolder = S_ISDIR(st.st_mode);
        if (entry.isFolder) entry.id = IdOf(st);
      } else {
        entry.isFolder = item->d_type == DT_DIR;
      }
    }
    entries.push_back(std::move(entry));
  }
  closedir(dir);
  // The platform gives no stable order; the list order breaks the merge's last ties.
  std::sort(entries.begin(), entries.end(), [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
  return OpenResult{};
}

bool GetFolderId(const std::string& path, FolderId& id) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  id = IdOf(st);
  return true;
}

}  // namespace vintrel::platform
