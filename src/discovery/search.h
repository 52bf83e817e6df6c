#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace vintrel {

/// What the search went through, for the user's progress lines.
struct SearchReport {
  std::size_t foldersEntered = 0;
};

/// Appends to `sourceList` the full path of every ".log" file below `folder`
/// (normalised: trimmed, ending in a separator) at any depth, whose date part
/// equals `filterDate`, depth first, each folder's entries in name order.
SearchReport SearchFiles(const std::string& folder, const std::string& filterDate,
                         std::vector<std::string>& sourceList);

/// Removes from `sourceList` every path that names one of `files`, by the
/// same text or as the same file under another name (a link, "..").
void LeaveOutFiles(std::vector<std::string>& sourceList, const std::vector<std::string>& files);

}  // namespace vintrel
