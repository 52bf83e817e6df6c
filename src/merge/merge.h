#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "merge/clock_change.h"
#include "merge/entry.h"
#include "merge/system_name.h"
#include "platform/file.h"
#include "text/file_failure.h"
#include "text/text_file.h"

namespace vintrel {

struct ByteTap;
class LineGroups;

/// The first lines of every merged file.
inline constexpr std::string_view kMergedHeading =
    "Orlavi: Version 2, 3, 1, 0\n"
    "\n"
    "System Name\tDate\tTime\tDuration\tEvent\tState\t\n";

/// What the merge made of one source.
struct SourceOutcome {
  bool readWhole = false;         // opened and read to its end without error
  bool textWithoutEntry = false;  // it had text, but not one entry: none of it is merged
  platform::FileStamp endStamp;   // the file as its reading ended
};

/// How opening the files of a merge ended.
enum class MergeOpening {
  kOpen,
  kNoSources,       // the list is empty
  kNoSourceOpened,  // every source failed to open
  kOutputFailed,    // the merged file could not be created
  kEarlierFailed,   // the earlier result to carry over could not be opened
};

/// One merge of a day's sources into the merged file, in two steps, so that
/// the sources that cannot be opened are told before the long part begins.
class FileMerge {
 public:
  /// Opens every source of `sourceList` and, once the first one is open,
  /// creates the merged file at `outputPath` with no more than `access` and
  /// writes its heading; `tap`, when given, is fed every byte of it, and
  /// `groups`, when given, learns how its lines group by time stamp. Each
  /// file that cannot be opened is appended to `failures`, in the order
  /// tried. An existing output is left untouched unless a source opened.
  /// `earlierResult`, when not empty, is an earlier merged file of the day:
  /// its entries of systems that no open source stands for are merged too.
  MergeOpening Open(LogfileNameType logfileNameType, const std::vector<std::string>& sourceList,
                    const std::string& outputPath, const platform::FileAccess& access, ByteTap* tap,
                    std::vector<FileFailure>& failures, const std::string& earlierResult = std::string(),
                    LineGroups* groups = nullptr);

  /// Reads a date that reads both ways as the one near `filterDate`
  /// (YYYYMMDD), when that names a day, and orders the stamps of a night
  /// the clocks go back around it by their instants; call before Open.
  void ExpectDay(std::string_view filterDate);

  /// Writes every entry of every open source in time order, each behind its
  /// system name, and closes every file. Read and write errors are appended
  /// to `failures`; false when one lost entries. `outcomes` receives one per
  /// source of the list.
  bool Run(std::vector<SourceOutcome>& outcomes, std::vector<FileFailure>& failures);

 private:
  std::vector<SourceCursor> cursors_;  // the sources', then the earlier result's
  std::vector<std::string> paths_;     // of each cursor
  std::size_t sourceCount_ = 0;
  std::vector<std::string> passedOver_;
  CalendarDate expectedDay_;
  std::vector<RepeatedSpan> clockChanges_;
  bool dayKnown_ = false;
  std::string outputPath_;
  TextFile output_;
  LineGroups* groups_ = nullptr;
};

}  // namespace vintrel
