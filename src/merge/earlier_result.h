#pragma once

#include <string>
#include <string_view>

namespace vintrel {

/// Whether the files of an earlier run stand at `outputPath` and its merged
/// form `mergedPath` (the backup, or the output itself when there is none)
/// for the day `filterDate` (YYYYMMDD): the output begins with the merged
/// file's heading and most of the merged form's first entries carry that
/// day. Anything else at the output is no result to keep.
bool IsResultOfTheDay(const std::string& outputPath, const std::string& mergedPath, std::string_view filterDate);

}  // namespace vintrel
