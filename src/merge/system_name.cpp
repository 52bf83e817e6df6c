#include "merge/system_name.h"

#include "text/text_helpers.h"

namespace vintrel {

LogfileNameType ParseLogfileNameType(std::string_view text) {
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
    const int32_t n = static_cast<int32_t>(dir.size()) - 1;
    const int32_t s = FindLastSeparator(LeftText(dir, n)) + 1;
    if (n <= s) return std::string();
    return MidText(dir, s, n - s);
  }

  std::string name;
  if (!fname.empty()) {
    const int32_t p = FindChar(fname, '-');
    if (p > 0) {
      name = MidText(fname, p + 1);
      TrimText(name);
    }
  }
  if (name.empty()) name = fname;
  return name;
}

}  // namespace vintrel
