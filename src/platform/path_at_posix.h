#pragma once

// Inside the POSIX layer only: files whose paths are longer than one call of
// the system takes, and the links a run may follow.

#include <fcntl.h>
#include <sys/types.h>

#include <string>

namespace vintrel::platform {

/// Opens a folder only to pass through it or to open what is in it, links
/// followed; O_PATH (Linux) and O_SEARCH need no right to list it.
#if VINTREL_LINUX_FEATURES
inline constexpr int kPassFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
#elif defined(O_SEARCH)
inline constexpr int kPassFlags = O_SEARCH | O_DIRECTORY | O_CLOEXEC;
#else
inline constexpr int kPassFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif

/// A path as the *at calls take it: a folder and the rest of the path from
/// there. A usual path stays as it is, relative to the current folder, at no
/// cost; one too long for a single call is walked a piece at a time, each as
/// long as one call takes, to a folder from which the rest fits.
class PathAt {
 public:
  explicit PathAt(const std::string& path);  // `path` must outlive this
  ~PathAt();
  PathAt(const PathAt&) = delete;
  PathAt& operator=(const PathAt&) = delete;

  /// 0, or the error number of the walk that failed.
  int error() const { return error_; }
  int folder() const { return folder_; }
  const char* rest() const { return rest_; }

 private:
  int folder_ = AT_FDCWD;
  const char* rest_ = nullptr;
  int error_ = 0;
};

/// Whether a link that `linkOwner` made in a folder of `folderOwner` may be
/// followed: one of root, the running account or the folder's owner made it.
/// Anyone else could lead the run to what only it may read, or round in
/// circles.
bool MayFollowLink(uid_t linkOwner, uid_t folderOwner);

}  // namespace vintrel::platform
