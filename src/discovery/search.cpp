#include "discovery/search.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string_view>
#include <unordered_set>

#include "platform/file.h"
#include "platform/folder.h"
#include "platform/path.h"
#include "text/text_helpers.h"

namespace vintrel {

namespace {

constexpr std::string_view kSkippedFolder = "~TmpRemote";
constexpr std::string_view kLogExtension = ".log";

// Folders held open on the path of descent at most: past that the highest
// are closed, and opened again from above should they be needed.
constexpr std::size_t kMostOpenLevels = 64;

/// One folder on the path of descent, with its listing and the next entry to take.
struct Level {
  std::string folder;  // ends in a separator
  std::string name;    // its name in the level above
  bool viaLink = false;
  platform::OpenFolder open;  // closed once no folder in it is left to enter
  std::vector<platform::FolderEntry> entries;
  std::size_t next = 0;
  std::size_t foldersLeft = 0;  // folders among the entries not taken yet
};

struct FolderIdHash {
  std::size_t operator()(const platform::FolderId& id) const {
    return std::hash<uint64_t>()(id.index * 0x9E3779B97F4A7C15ull ^ id.device);
  }
};

struct Search {
  SearchReport& report;
  std::vector<Level> levels;
  // Every folder is listed once, under the first path that reaches it: links
  // that lead back up, or to a folder met before, add nothing but time.
  std::unordered_set<platform::FolderId, FolderIdHash> listed;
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

// Named as the user would write it: without the separator the search adds.
std::string Shown(std::string path) {
  if (path.size() > 1 + platform::DriveLength(path) && platform::IsPathSeparator(path.back())) path.pop_back();
  return path;
}

void Fail(Search& search, const std::string& path, platform::OpenStatus reason, int errorCode) {
  search.report.failures.push_back(FileFailure{FileFailure::Kind::kOpen, Shown(path), reason, errorCode});
  if (!search.levels.empty()) search.report.missedBelow = true;
}

// A zero id means the folder's identity is unknown; it cannot be recognised.
bool FirstTime(Search& search, const platform::FolderId& id) {
  return id == platform::FolderId{} || search.listed.insert(id).second;
}

bool ListedBefore(const Search& search, const platform::FolderId& id) {
  return id != platform::FolderId{} && search.listed.contains(id);
}

void Close(Level& level) { platform::CloseFolder(level.open); }

void SpareDescriptors(std::vector<Level>& levels) {
  std::size_t open = 0;
  for (const Level& level : levels) open += level.open.IsOpen() ? 1 : 0;
  for (Level& level : levels) {
    if (open <= kMostOpenLevels) break;
    if (!level.open.IsOpen()) continue;
    Close(level);
    --open;
  }
}

// Opens the folder of `levels[at]` again, from the nearest one above that is
// still open, each folder checked to be the one listed. False when the tree
// changed on the way.
bool Reopen(std::vector<Level>& levels, std::size_t at) {
  std::size_t from = at;
  while (from > 0 && !levels[from].open.IsOpen()) --from;
  if (!levels[from].open.IsOpen()) {
    platform::OpenFolder again;
    if (platform::OpenFolderAt(levels[from].folder, again).status != platform::OpenStatus::kOk) return false;
    if (!(again.id == levels[from].open.id)) {
      platform::CloseFolder(again);
      return false;
    }
    levels[from].open = again;
  }
  for (std::size_t i = from + 1; i <= at; ++i) {
    platform::OpenFolder again;
    Level& above = levels[i - 1];
    if (platform::OpenFolderIn(above.open, above.folder, levels[i].name, levels[i].viaLink, again).status !=
        platform::OpenStatus::kOk) {
      return false;
    }
    if (above.foldersLeft == 0 && i - 1 != from) Close(above);
    if (!(again.id == levels[i].open.id)) {
      platform::CloseFolder(again);
      return false;
    }
    levels[i].open = again;
  }
  SpareDescriptors(levels);
  return true;
}

void Enter(Search& search, const platform::FolderEntry& entry) {
  Level& parent = search.levels.back();
  Level level;
  level.folder = parent.folder + entry.name + platform::PathSeparator();
  level.name = entry.name;
  level.viaLink = entry.isLink;
  if (!parent.open.IsOpen() && !Reopen(search.levels, search.levels.size() - 1)) {
    ++search.report.foldersEntered;
    Fail(search, level.folder, platform::OpenStatus::kPathNotFound, 0);
    return;
  }
  platform::OpenResult result =
      platform::OpenFolderIn(parent.open, parent.folder, entry.name, entry.isLink, level.open);
  if (parent.foldersLeft == 0) Close(parent);
  if (result.status == platform::OpenStatus::kOk) {
    // Passed over without a word, as a folder that holds nothing to merge.
    if (!level.open.holdsLogs || !FirstTime(search, level.open.id)) {
      Close(level);
      return;
    }
    result = platform::ListFolder(level.open, level.folder, level.entries);
  }
  ++search.report.foldersEntered;
  if (result.status != platform::OpenStatus::kOk) {
    Close(level);
    Fail(search, level.folder, result.status, result.errorCode);
    return;
  }
  for (const platform::FolderEntry& inner : level.entries) {
    if (inner.isFolder && !inner.foreignLink) ++level.foldersLeft;
  }
  if (level.foldersLeft == 0) Close(level);
  search.levels.push_back(std::move(level));
  SpareDescriptors(search.levels);
}

}  // namespace

SearchReport SearchFiles(const std::string& folder, const std::string& filterDate,
                         std::vector<std::string>& sourceList) {
  SearchReport report;
  Search search{report, {}, {}};

  Level base;
  base.folder = folder;
  ++report.foldersEntered;
  platform::OpenResult result = platform::OpenFolderAt(folder, base.open);
  if (result.status == platform::OpenStatus::kOk) {
    FirstTime(search, base.open.id);
    result = platform::ListFolder(base.open, folder, base.entries);
  }
  if (result.status != platform::OpenStatus::kOk) {
    platform::CloseFolder(base.open);
    Fail(search, folder, result.status, result.errorCode);
    return report;
  }
  for (const platform::FolderEntry& entry : base.entries) {
    if (entry.isFolder && !entry.foreignLink) ++base.foldersLeft;
  }
  search.levels.push_back(std::move(base));

  // A loop over an explicit stack, so that very deep trees cannot exhaust the call stack.
  while (!search.levels.empty()) {
    Level& level = search.levels.back();
    if (level.next == level.entries.size()) {
      Close(level);
      search.levels.pop_back();
      continue;
    }
    const platform::FolderEntry& entry = level.entries[level.next++];
    if (entry.isFolder && !entry.foreignLink) --level.foldersLeft;
    // Names from a listing are taken as they are: "SYS-A " is its own folder.
    if (entry.isFolder && entry.name == kSkippedFolder) continue;
    if (entry.foreignLink) {
      // Told where following it is what the search would have done.
      if (entry.isFolder || IsDayLog(entry.name, filterDate)) {
        Fail(search, level.folder + entry.name, platform::OpenStatus::kForeignLink, 0);
      }
    } else if (entry.isFolder) {
      // Checked again once open, by what it is then.
      if (!ListedBefore(search, entry.id)) Enter(search, entry);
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
