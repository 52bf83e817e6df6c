#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vintrel {

/// Appends to `sourceList` the full path of every ".log" file below `folder`
/// (at any depth) whose date part equals `filterDate`, depth first, each
/// folder's entries in name order. Writes "-> Search files..." for every
/// folder it enters. Returns the number of entries in `sourceList`.
int SearchFiles(const std::string& folder, int32_t logfileNameType, const std::string& filterDate,
                std::vector<std::string>& sourceList);

/// Removes from `sourceList` every path that names one of `files`, by the
/// same text or as the same file under another name (a link, "..").
void LeaveOutFiles(std::vector<std::string>& sourceList, const std::vector<std::string>& files);

}  // namespace vintrel
