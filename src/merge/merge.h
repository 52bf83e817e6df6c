#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "merge/carried_lines.h"
#include "merge/clock_change.h"
#include "merge/earlier_result.h"
#include "merge/entry.h"
#include "merge/system_name.h"
#include "platform/file.h"
#include "platform/memory.h"
#include "text/file_failure.h"
#include "text/text_file.h"

namespace vintrel {

struct ByteTap;
class LineGroups;
struct MergeTree;

/// The first lines of every merged file.
inline constexpr std::string_view kMergedHeading =
    "Orlavi: Version 2, 3, 1, 0\n"
    "\n"
    "System Name\tDate\tTime\tDuration\tEvent\tState\t\n";

/// The name the merged file bears in the output's folder while it is
/// written, where it cannot be written without a name.
inline constexpr std::string_view kMergedFileTempName = "~vintrel-merged-file.tmp";

/// The read buffer of each source when `sources` are merged together: from
/// 256 KiB for a few down to 4 KiB for tens of thousands.
std::size_t SourceBufferSize(std::size_t sources);

/// What the merge made of one source.
struct SourceOutcome {
  bool readWhole = false;         // opened and read to its end without error
  bool textWithoutEntry = false;  // it had text, but not one entry: none of it is merged
  platform::FileStamp endStamp;   // the file as its reading ended
  // Lines that are in no merged file although they may matter: text after
  // the first entry that is no entry, and lines that look like entries
  // (IsStampShaped) but whose date or time did not read, with the first
  // bytes of the first of these (at most kUnreadStampBytes).
  uint64_t textAfterEntry = 0;
  uint64_t unreadStamps = 0;
  std::string firstUnreadStamp;
};

/// How opening the files of a merge ended.
enum class MergeOpening {
  kOpen,
  kNoSources,       // the list is empty
  kNoSourceOpened,  // every source failed to open
  kOutputFailed,    // the merged file could not be created, or the output cannot be replaced
  kEarlierFailed,   // an earlier result to carry over could not be opened
};

/// One merge of a day's sources into the merged file, in two steps, so that
/// the sources that cannot be opened are told before the long part begins.
class FileMerge {
 public:
  /// Opens every source of `sourceList` and, once the first one is open,
  /// makes sure the file at `outputPath` may be replaced and creates the
  /// merged file beside it as a new file, with no more than `access`, and
  /// writes its heading; `tap`, when given, is fed every byte of it, and
  /// `groups`, when given, learns how its lines group by time stamp. Each
  /// file that cannot be opened is appended to `failures`, in the order
  /// tried. Nothing at the output is touched here. The `earlier` results of
  /// the day are read along: their entries that the sources no longer hold
  /// are merged too.
  MergeOpening Open(LogfileNameType logfileNameType, const std::vector<std::string>& sourceList,
                    const std::string& outputPath, const platform::FileAccess& access, ByteTap* tap,
                    std::vector<FileFailure>& failures, const std::vector<EarlierResult>& earlier = {},
                    LineGroups* groups = nullptr);

  /// Reads a date that reads both ways as the one near `filterDate`
  /// (YYYYMMDD), when that names a day, and orders the stamps of a night
  /// the clocks go back around it by their instants; call before Open.
  void ExpectDay(std::string_view filterDate);

  /// Writes every entry of every open source in time order, each behind its
  /// system name, closes every file, and puts the merged file in place at
  /// the output's name once it is whole (on the disk first when an earlier
  /// result was read: it replaces the only copy of some entries). Read and
  /// write errors, and an output that cannot be replaced, are appended to
  /// `failures`; false when one lost entries, and then the output stays as
  /// it was. `outcomes` receives one per source of the list.
  bool Run(std::vector<SourceOutcome>& outcomes, std::vector<FileFailure>& failures);

 private:
  // What a run tells its caller, filled as the sources end.
  struct Report {
    std::vector<SourceOutcome>& outcomes;
    std::vector<FileFailure>& failures;
    bool readFailed = false;
  };

  bool OpenSource(std::size_t index, LogfileNameType logfileNameType, OpenFailure& failure);
  void OpenRest(std::size_t from, LogfileNameType logfileNameType, std::vector<FileFailure>& failures);
  template <bool kCarrying>
  void Advance(std::size_t index, Report& report);
  void Ended(std::size_t index, bool wasOpen, Report& report);
  template <bool kCarrying, bool kMany>
  void MergeAll(MergeTree& tree, CarriedLines& carried, Report& report);

  // The sources' read buffers; kept while the cursors read.
  platform::ZeroedBlock sourceBuffers_;
  std::vector<SourceCursor> cursors_;  // the sources', then the earlier result's
  std::vector<std::string> paths_;     // of each cursor
  std::vector<const char*> lineData_;
  std::size_t sourceCount_ = 0;
  bool carrying_ = false;
  std::size_t bufferSize_ = 0;  // of each source
  CalendarDate expectedDay_;
  std::vector<RepeatedSpan> clockChanges_;
  bool dayKnown_ = false;
  std::string outputPath_;
  TextFile output_;
  LineGroups* groups_ = nullptr;
};

}  // namespace vintrel
