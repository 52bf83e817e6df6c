#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "dedup/line_scan.h"
#include "merge/merge.h"
#include "merge/system_name.h"
#include "platform/file.h"

namespace vintrel {

struct ByteTap;

/// Writes the merged file at `outputPath` from the logs of `sourceList`, with
/// no more than `access`, telling each step and failure as it comes: the
/// progress line, the files that cannot be opened, then read and write
/// errors, then the sources with lines that look like entries but did not
/// read. False when the list is empty ("No logfiles to merge found!"), no
/// source can be opened, the output cannot be created, or an error lost
/// entries. `outcomes` receives one per source; `tap`, when given, is fed
/// every byte of the merged file. `earlier` are the day's earlier results
/// whose entries the sources no longer hold are carried over; `filterDate`,
/// the day that dates which read both ways are read near; `groups`, when
/// given, learns how the lines group by time stamp. The file at `outputPath`
/// is replaced only by a whole merged file.
bool MergeFiles(LogfileNameType logfileNameType, const std::vector<std::string>& sourceList,
                const std::string& outputPath, const platform::FileAccess& access, std::vector<SourceOutcome>& outcomes,
                ByteTap* tap = nullptr, const std::vector<EarlierResult>& earlier = {},
                std::string_view filterDate = std::string_view(), LineGroups* groups = nullptr);

/// Moves the file at `outputPath` to its backup and writes at `outputPath`
/// every distinct trimmed line once (see DuplicateRemoval), telling each step
/// and failure as it comes. False when it could not; the backup is never
/// removed. Where the scan did not find the repeats, they are found here
/// within `memory`.
bool SkipDuplicateLines(const std::string& outputPath, DuplicateScan* scan = nullptr, const ScanMemory& memory = {});

}  // namespace vintrel
