/*
 * Runs a run's two phases, the merge and the duplicate removal, and writes each step's progress
 * line and failures as the step ends. MergeFiles opens a FileMerge and then runs it.
 * SkipDuplicateLines takes a DuplicateRemoval through BackUp, Open, Write and Finish in that order
 * and stops at the first step that fails. One failures vector is cleared between steps, so each
 * failure is told once.
 */
#include "app/phases.h"

#include "app/report.h"
#include "dedup/dedup.h"

namespace vintrel {

bool MergeFiles(LogfileNameType logfileNameType, const std::vector<std::string>& sourceList,
                const std::string& outputPath, const platform::FileAccess& access, std::vector<SourceOutcome>& outcomes,
                ByteTap* tap, const std::vector<EarlierResult>& earlier, std::string_view filterDate,
                LineGroups* groups) {
  Say(kMergeStep);
  // Every source gets a fresh default outcome before opening, so the list matches the sources even
  // when opening fails and Run is never reached.
  outcomes.assign(sourceList.size(), SourceOutcome{});
  FileMerge merge;
  merge.ExpectDay(filterDate);
  std::vector<FileFailure> failures;
  const MergeOpening opening =
      merge.Open(logfileNameType, sourceList, outputPath, access, tap, failures, earlier, groups);
  SayFailures(failures);
  // An empty list gets its own message on top of its failures; every opening other than kOpen
  // returns before Run.
  if (opening == MergeOpening::kNoSources) SayNoLogfiles();
  if (opening != MergeOpening::kOpen) return false;
  // Cleared so the opening failures already told are not told again after the run.
  failures.clear();
  const bool merged = merge.Run(outcomes, failures);
  SayFailures(failures);
  // Told after the run's failures, one per source; SayUnreadStamps is silent for a count of zero.
  for (std::size_t i = 0; i < outcomes.size(); ++i) SayUnreadStamps(sourceList[i], outcomes[i]);
  return merged;
}

bool SkipDuplicateLines(const std::string& outputPath, DuplicateScan* scan, const ScanMemory& memory) {
  Say(kRemovalStep);
  DuplicateRemoval removal(outputPath, scan, memory);
  // Without a backup nothing else is tried, so the merged file is left as it was.
  if (!removal.BackUp()) {
    SayRenameFailed();
    return false;
  }
  std::vector<FileFailure> failures;
  const bool opened = removal.Open(failures);
  SayFailures(failures);
  if (!opened) return false;
  // Where the scan wrote the reduced file during the merge, both steps are
  // done by now; they are told all the same, as every run tells them.
  Say(kReadStep);
  failures.clear();
  const bool going = removal.Write(failures);
  SayFailures(failures);
  if (!going) return false;
  Say(kWriteStep);
  failures.clear();
  const bool finished = removal.Finish(failures);
  SayFailures(failures);
  return finished;
}

}  // namespace vintrel
