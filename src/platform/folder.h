#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/file.h"

namespace vintrel::platform {

/// Identity of a folder on disk, to recognise it under another path.
struct FolderId {
  uint64_t device = 0;
  uint64_t index = 0;  // the folder's number on its device
  friend bool operator==(const FolderId&, const FolderId&) = default;
};

struct FolderEntry {
  std::string name;
  bool isFolder = false;     // a link to a folder counts as a folder
  bool isLink = false;       // a link the run may follow
  bool foreignLink = false;  // a link the run does not follow (see ListFolder)
  FolderId id;               // set for folders the run may enter
};

/// A folder open for the search: listed, and the folders in it opened through
/// it, so that no path grows too long to be used.
struct OpenFolder {
  std::intptr_t handle = -1;  // -1 when closed
  bool IsOpen() const { return handle != -1; }
  FolderId id;
  /// False on the file systems of the kernel's own state (proc, sysfs,
  /// cgroup...), which hold no logs; a folder reached from one of the same
  /// file system keeps its parent's answer.
  bool holdsLogs = true;
};

/// Opens the folder at `path`, a link followed. On failure `folder` stays
/// closed and the result says why, as an open's would (a missing folder or
/// one that is not a folder is a path not found).
OpenResult OpenFolderAt(const std::string& path, OpenFolder& folder);

/// Opens the folder `name` found in `parent`, whose path is `parentPath`
/// (ending in a separator); a link is followed only when `followLink`.
OpenResult OpenFolderIn(const OpenFolder& parent, const std::string& parentPath, const std::string& name,
                        bool followLink, OpenFolder& folder);

/// Closes `folder`; a closed one is ignored.
void CloseFolder(OpenFolder& folder);

/// Lists the entries of the open `folder` at `path` (ending in a separator),
/// once for each opening,
/// without "." and "..", in an order that is the same on every run (by name:
/// byte-wise here, ordinal ignoring case on Windows). When it cannot be
/// listed, `entries` is empty and the result says why. A link is followed
/// only when the system's own accounts (root; SYSTEM, Administrators or
/// TrustedInstaller on Windows), the running account or the folder's owner
/// made it; any other is a `foreignLink`, with `isFolder` when it leads to a
/// folder.
OpenResult ListFolder(const OpenFolder& folder, const std::string& path, std::vector<FolderEntry>& entries);

}  // namespace vintrel::platform
