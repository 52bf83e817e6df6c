#include "app/run.h"

#include <cstdint>
#include <string>
#include <vector>

#include "app/finish.h"
#include "app/memory_limit.h"
#include "app/phases.h"
#include "app/report.h"
#include "dedup/dedup.h"
#include "dedup/line_scan.h"
#include "discovery/search.h"
#include "merge/earlier_result.h"
#include "platform/file.h"
#include "platform/locale.h"
#include "platform/process.h"
#include "platform/terminal.h"
#include "text/text_helpers.h"

namespace vintrel {

namespace {

// Waits, telling so, while another run holds the folder; a folder that cannot
// be held at all is told too, and the run goes on without.
platform::FolderHold HoldOutputFolder(const std::string& folder) {
  platform::FolderHold hold;
  int errorCode = 0;
  switch (platform::TryHoldFolder(folder, hold, errorCode)) {
    case platform::HoldStatus::kHeld:
    case platform::HoldStatus::kMissing:  // the merge tells that the output cannot be written
      break;
    case platform::HoldStatus::kBusy:
      SayWaitingForAnotherRun(folder);
      platform::WaitForFolder(hold);
      break;
    case platform::HoldStatus::kFailed: SayNoHold(folder, errorCode); break;
  }
  return hold;
}

// A rerun of the day, after /delsource took the logs that an earlier run
// merged, must not lose what only the earlier result still holds. Its
// merged form is read during the merge; kept as the backup, it stays until
// the new merged file takes its place.
std::string EarlierResultToCarry(const RunState& state) {
  if (!platform::FileExists(state.outputPath)) return std::string();
  const std::string backup = BackupPath(state.outputPath);
  const bool backedUp = platform::FileExists(backup);
  if (!IsResultOfTheDay(state.outputPath, backedUp ? backup : state.outputPath, state.filterDate)) {
    return std::string();
  }
  if (!backedUp && !platform::RenameReplacing(state.outputPath, backup)) return std::string();
  return backup;
}

// A name with a drive but no folder after it ("E:day.txt") lies in that
// drive's current folder, as Windows reads it; taken as it is, it would name
// no folder to hold.
std::string OutputPathOf(const std::string& baseFolder, const std::string& outputFileName) {
  if (!IsFullPath(outputFileName)) return baseFolder + outputFileName;
  std::string absolute;
  if (IsDriveRelative(outputFileName) && platform::AbsolutePath(outputFileName, absolute)) return absolute;
  return outputFileName;
}

// A layout number other than the two is no error, but the user hears which
// layout it stands for.
void TellLayoutReadAs(const std::string& text, LogfileNameType readAs) {
  const int32_t layout = ParseDecimal(text);
  if (layout != 0 && layout != 1) SayLayoutReadAs(layout, readAs == LogfileNameType::kFolderPerSystem ? 0 : 1);
}

bool IsVersionRequest(const std::string& arg) { return arg == "--version" || arg == "-V"; }

bool IsHelpRequest(const std::string& arg) { return arg == "--help" || arg == "-h" || arg == "/?"; }

// Partial when a folder could not be listed, a source was found but could
// not be read to its end, or lines of a source that look like entries could
// not be read as such: its entries, or some, are not in the result.
bool MissedSomething(const RunState& state) {
  if (state.foldersMissed) return true;
  for (std::size_t i = 0; i < state.sourceList.size(); ++i) {
    if (i >= state.outcomes.size() || !state.outcomes[i].readWhole) return true;
    if (state.outcomes[i].unreadStamps > 0) return true;
  }
  return false;
}

}  // namespace

RunHooks DefaultRunHooks() {
  return RunHooks{platform::InitializeFramework, platform::GatherPresenceFacts, platform::WaitForKey};
}

int32_t RunVintrel(const std::vector<std::string>& args, const RunHooks& hooks) {
  if (!hooks.initializeFramework()) {
    SayFrameworkFailed();
    RunFailureEpilogue(kRunFrameworkFailed, hooks);
    return kRunFrameworkFailed;
  }

  const std::string missingLocale = platform::AdoptUserLocale();
  AdoptTextLocale();

  if (args.size() < 5) {
    // Asked for, the usage text and the version are answers, not mistakes.
    if (args.size() == 2 && IsVersionRequest(args[1])) {
      SayVersion();
      return kRunSuccess;
    }
    SayUsage();
    return args.size() == 2 && IsHelpRequest(args[1]) ? kRunSuccess : kRunUsageShown;
  }
  // The machine's setting is checked before anything is touched, as the
  // command line is.
  ScanMemory memory;
  std::string badLimit;
  if (!ReadMemoryLimit(memory.limit, badLimit)) {
    SayBadMemoryLimit(kMemoryLimitVariable, badLimit);
    return kRunUsageShown;
  }
  if (!missingLocale.empty()) SayLocaleNotInstalled(missingLocale);

  RunState state;
  state.baseFolder = args[1];
  state.filterDate = args[3];
  state.outputFileName = args[4];
  for (std::size_t i = 5; i < args.size(); ++i) {
    if (TextEqualsNoCase(args[i], "/show")) state.show = true;
    if (TextEqualsNoCase(args[i], "/delsource")) state.delsource = true;
  }
  state.logfileNameType = ParseLogfileNameType(args[2]);
  TellLayoutReadAs(args[2], state.logfileNameType);

  platform::FolderHold hold;
  if (!NormalizeFolder(state.baseFolder)) {
    state.runResult = kRunBaseFolderEmpty;
  } else {
    state.outputPath = OutputPathOf(state.baseFolder, state.outputFileName);
    // Runs that write into one folder take turns, from the search to the
    // deletion of the sources: a run that began between another's merge and
    // its duplicate removal would have it back up the reduced file, and one
    // that searched while another deleted would overwrite the other's result
    // with a part of the day.
    const std::string outputFolder(FolderOf(state.outputPath));
    hold = HoldOutputFolder(outputFolder);
    // The merge holds every source open at once.
    platform::RaiseOpenFileLimit();
    const SearchReport searched = SearchFiles(state.baseFolder, state.filterDate, state.sourceList);
    for (std::size_t i = 0; i < searched.foldersEntered; ++i) Say(kSearchStep);
    SayFailures(searched.failures);
    state.foldersMissed = searched.missedBelow;
    // The output of an earlier run of the day may match the search; merging
    // it into itself would empty it.
    LeaveOutFiles(state.sourceList, {state.outputPath, BackupPath(state.outputPath)});
    const std::string earlierResult = state.sourceList.empty() ? std::string() : EarlierResultToCarry(state);
    // The result may be read by no one who may not read every source.
    platform::FileAccess access;
    uint64_t expectedBytes = 0;
    for (const std::string& source : state.sourceList) {
      platform::NarrowAccess(access, source);
      expectedBytes += platform::FileSizeAt(source);
    }
    if (!earlierResult.empty()) expectedBytes += platform::FileSizeAt(earlierResult);
    // The repeated lines are found, and the reduced file written, while the
    // merge writes, on the other processor; the duplicate removal then only
    // names the files.
    // Past its memory, the search for repeats parts the lines into scratch
    // files beside the output.
    memory.folder = outputFolder;
    memory.access = access;
    DuplicateScan scan;
    scan.memory = memory;
    StartDuplicateScan(scan, expectedBytes, outputFolder, access);
    const bool merged = MergeFiles(state.logfileNameType, state.sourceList, state.outputPath, access, state.outcomes,
                                   &scan.tap, earlierResult, state.filterDate, &scan.groups);
    FinishDuplicateScan(scan);
    if (!merged) {
      state.runResult = kRunMergeFailed;
    } else if (!SkipDuplicateLines(state.outputPath, &scan, memory)) {
      state.runResult = kRunDedupFailed;
    } else if (MissedSomething(state)) {
      state.runResult = kRunPartialMerge;
    }
  }

  DeleteSourcesWhenAsked(state);
  // Released before any wait for a key, so that no run waits on a person.
  platform::ReleaseFolder(hold);
  ReportRunOutcome(state, hooks);
  return state.runResult;
}

}  // namespace vintrel
