/*
 * Derives a source's system name from its path: the folder holding it, or the trimmed file-name
 * text after a hyphen, else the whole file name.
 */
#include "merge/system_name.h"

#include "text/text_helpers.h"

namespace vintrel {

LogfileNameType ParseLogfileNameType(std::string_view text) {
  // Only text that reads as zero selects a folder per system.
  return ParseDecimal(text) == 0 ? LogfileNameType::kFolderPerSystem : LogfileNameType::kSystemInFileName;
}

std::string GetSystemName(std::string_view path, LogfileNameType logfileNameType) {
  std::string drive;
  std::string dir;
  std::string fname;
  std::string ext;
  SplitPath(path, drive, dir, fname, ext);

  if (logfileNameType == LogfileNameType::kFolderPerSystem) {
    // The folder that holds the file: the last component of the directory,
    // whose trailing separator is left out.
    if (dir.empty()) return std::string();
    const std::size_t end = dir.size() - 1;
    const std::size_t separator = FindLastSeparator(LeftText(dir, end));
    const std::size_t start = separator == std::string_view::npos ? 0 : separator + 1;
    // A directory like "\" gives end 0 and start 0, so there is no folder name.
    if (end <= start) return std::string();
    return MidText(dir, start, end - start);
  }

  std::string name;
  if (!fname.empty()) {
    const std::size_t hyphen = FindChar(fname, '-');
    // A leading hyphen, or only blanks after it, leaves the whole file name.
    if (hyphen != std::string_view::npos && hyphen > 0) {
      name = MidText(fname, hyphen + 1);
      TrimText(name);
    }
  }
  if (name.empty()) name = fname;
  return name;
}

}  // namespace vintrel
