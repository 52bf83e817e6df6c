#include "discovery/search.h"

#include <algorithm>
#include <string_view>

#include "platform/file.h"
#include "platform/folder.h"
#include "platform/path.h"
#include "text/text_helpers.h"

namespace vintrel {

namespace {

constexpr std::string_view kSkippedFolder = "~TmpRemote";
constexpr std::string_view kLogExtension = ".log";

/// One folder on the path of descent, with its listing and the next entry to take.
struct Level {
  std::string folder;  // ends in a separator
  platform::FolderId id;
  std::vector<platform::FolderEntry> entries;
  std::size_t next = 0;
};

bool IsDayLog(std::string_view name, std::string_view filterDate) {
  // Splitting the name, not the full path: a deep folder must not push the
  // directory part past the part limit and hide its files.
  std::string drive, dir, fname, ext;
  SplitPath(name, drive, dir, fname, ext);
  if (!TextEqualsNoCase(ext, kLogExtension)) return false;
  std::string_view date = fname;
  const std::size_t hyphen = FindChar(fname, '-');
  if (hyphen != std::string_view::npos && hyphen > 0) date = date.substr(0, hyphen);
  return TrimView(date) == filterDate;
}

bool OnPathOfDescent(const std::vector<Level>& levels, const platform::FolderId& id) {
  // A zero id means the folder's identity is unknown; it cannot close a loop we can see.
  if (id == platform::FolderId{}) return false;
  return std::any_of(levels.begin(), levels.end(), [&](const Level& level) { return level.id == id; });
}

void Enter(std::vector<Level>& levels, std::string folder, platform::FolderId id, SearchReport& report) {
  ++report.foldersEntered;
  Level level;
  level.folder = std::move(folder);
  level.id = id;
  const platform::OpenResult listed = platform::ListFolder(level.folder, level.entries);
  if (listed.status != platform::OpenStatus::kOk) {
    // Named as the user would write it: without the separator the search adds.
    std::string shown = level.folder;
    if (shown.size() > 1 + platform::DriveLength(shown) && platform::IsPathSeparator(shown.back())) shown.pop_back();
    report.failures.push_back(FileFailure{FileFailure::Kind::kOpen, shown, listed.status, listed.errorCode});
    if (!levels.empty()) report.missedBelow = true;
  }
  levels.push_back(std::move(level));
}

}  // namespace

SearchReport SearchFiles(const std::string& folder, const std::string& filterDate,
                         std::vector<std::string>& sourceList) {
  SearchReport report;
  platform::FolderId baseId;
  platform::GetFolderId(folder, baseId);

  // A loop over an explicit stack, so that very deep trees cannot exhaust the call stack.
  std::vector<Level> levels;
  Enter(levels, folder, baseId, report);
  while (!levels.empty()) {
    Level& level = levels.back();
    if (level.next == level.entries.size()) {
      levels.pop_back();
      continue;
    }
    const platform::FolderEntry& entry = level.entries[level.next++];
    if (entry.isFolder) {
      // Names from a listing are taken as they are: "SYS-A " is its own folder.
      if (entry.name == kSkippedFolder || OnPathOfDescent(levels, entry.id)) continue;
      Enter(levels, level.folder + entry.name + platform::PathSeparator(), entry.id, report);
    } else if (IsDayLog(entry.name, filterDate)) {
      sourceList.push_back(level.folder + entry.name);
    }
  }
  return report;
}

void LeaveOutFiles(std::vector<std::string>& sourceList, const std::vector<std::string>& files) {
  std::vector<platform::FileStamp> existing;
  for (const std::string& file : files) {
    platform::FileStamp stamp;
    if (!file.empty() && platform::StampFile(file, stamp)) existing.push_back(stamp);
  }
  std::erase_if(sourceList, [&](const std::string& source) {
    if (std::find(files.begin(), files.end(), source) != files.end()) return true;
    // Only files that exist can be met again under another name.
    platform::FileStamp stamp;
    return !existing.empty() && platform::StampFile(source, stamp) &&
           std::any_of(existing.begin(), existing.end(),
                       [&](const platform::FileStamp& other) { return platform::IsSameFile(stamp, other); });
  });
}

}  // namespace vintrel
