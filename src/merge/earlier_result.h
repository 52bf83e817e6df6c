#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "merge/entry.h"

namespace vintrel {

/// An earlier result of the day that a merge reads along with the sources,
/// so that the entries only it still holds are carried over.
struct EarlierResult {
  std::string path;
  // Its lines are left out when written already from the sources; with
  // `afterOther`, also when written from the earlier result read before it.
  bool afterOther = false;
};

/// Whether the file at `path` is a result of the day `filterDate` (YYYYMMDD):
/// it begins with the merged file's heading and most of its first entries
/// carry that day. Anything else is no result to keep.
bool IsResultOfTheDay(const std::string& path, std::string_view filterDate);

/// The earlier results of the day at the output and at its backup, in the
/// order to read them. A run writes the merged file, then renames it to the
/// backup, then puts the reduced file at the output, so the backup holds
/// every entry of the output, unless the output holds a merged file (when
/// the backup could not be made, or a run died between the first two steps):
/// then both are read.
std::vector<EarlierResult> EarlierResultsOfTheDay(const std::string& outputPath, const std::string& backupPath,
                                                  std::string_view filterDate);

/// Whether a line of an earlier result is one to carry over: not blank, and
/// not a line of the heading, which every merged file begins with anew.
bool IsCarriedLine(std::string_view line);

/// Moves the cursor of an earlier result to its next line with an entry's
/// text: each line but the heading and blank ones, so that none is lost. An
/// entry's line takes its time stamp, any other the one of the line before
/// it (the first possible one at the start). False at the end of the file;
/// the cursor is then exhausted.
bool ReadNextCarriedEntry(SourceCursor& cursor);

}  // namespace vintrel
