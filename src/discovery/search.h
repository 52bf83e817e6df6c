#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "text/file_failure.h"

namespace vintrel {

/// What the search went through, for the user's progress lines.
struct SearchReport {
  std::size_t foldersEntered = 0;
  /// The folders that could not be listed, and the links of other accounts
  /// that were not followed, in the order met: their logs, if any, are
  /// missing from the day. The first is `folder` itself when even it could
  /// not be listed.
  std::vector<FileFailure> failures;
  /// Something below `folder` was missed, as `failures` tell (not `folder`
  /// itself, which leaves nothing to merge at all).
  bool missedBelow = false;
};

/// Appends to `sourceList` the full path of every ".log" file below `folder`
/// (normalised: trimmed, ending in a separator) at any depth, whose date part
/// equals `filterDate`, depth first, each folder's entries in name order.
/// Every folder is listed once, under the first path that reaches it; folders
/// on the kernel's own file systems are passed over; a link is followed only
/// where the platform's listing allows (see platform::ListFolder), and one it
/// does not follow is told where it leads to a folder or is named as a log
/// of the day.
SearchReport SearchFiles(const std::string& folder, const std::string& filterDate,
                         std::vector<std::string>& sourceList);

/// Removes from `sourceList` every path that names one of `files`, by the
/// same text or as the same file under another name (a link, "..").
void LeaveOutFiles(std::vector<std::string>& sourceList, const std::vector<std::string>& files);

}  // namespace vintrel
