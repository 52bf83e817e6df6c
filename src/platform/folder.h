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
  bool isFolder = false;  // a link to a folder counts as a folder
  FolderId id;            // set for folders
};

/// Lists the entries of `folder` (ending in a separator), without "." and "..",
/// in an order that is the same on every run (by name: byte-wise here,
/// ordinal ignoring case on Windows). When the folder cannot be listed,
/// `entries` is empty and the result says why, as an open's would (a missing
/// folder or one that is not a folder is a path not found).
OpenResult ListFolder(const std::string& folder, std::vector<FolderEntry>& entries);

/// Identity of the folder at `path`; false when it is not a readable folder.
bool GetFolderId(const std::string& path, FolderId& id);

}  // namespace vintrel::platform
