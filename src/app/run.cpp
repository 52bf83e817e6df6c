#include "app/run.h"

#include <algorithm>
#include <cstdint>
#include <new>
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
#include "platform/folder.h"
#include "platform/locale.h"
#include "platform/process.h"
#include "platform/terminal.h"
#include "text/text_helpers.h"

namespace vintrel {

namespace {

// Waits, telling so, while another run holds the folder; a folder that cannot
// be held at all is told too, and the run goes on without.
platform::FolderHold HoldFolder(const std::string& folder) {
  platform::FolderHold hold;
  int errorCode = 0;
  switch (platform::TryHoldFolder(folder, hold, errorCode)) {
    case platform::HoldStatus::kHeld:
    case platform::HoldStatus::kMissing:  // the search or the merge tells what is missing
      break;
    case platform::HoldStatus::kBusy:
      SayWaitingForAnotherRun(folder);
      platform::WaitForFolder(hold);
      break;
    case platform::HoldStatus::kFailed: SayNoHold(folder, errorCode); break;
  }
  return hold;
}

// Holds each folder once, however spelt, in the order of their identities:
// two runs that need the same two folders take them in the same order, so
// neither can hold one while it waits for the other.
std::vector<platform::FolderHold> HoldFolders(const std::vector<std::string>& folders) {
  struct Named {
    platform::FolderId id;
    const std::string* folder;
  };
  std::vector<Named> named;
  for (const std::string& folder : folders) {
    platform::OpenFolder open;
    const bool known = platform::OpenFolderAt(folder, open).status == platform::OpenStatus::kOk;
    const platform::FolderId id = open.id;
    platform::CloseFolder(open);
    if (known && std::any_of(named.begin(), named.end(), [&](const Named& other) { return other.id == id; })) continue;
    named.push_back(Named{known ? id : platform::FolderId{}, &folder});
  }
  std::stable_sort(named.begin(), named.end(), [](const Named& a, const Named& b) {
    return a.id.device != b.id.device ? a.id.device < b.id.device : a.id.index < b.id.index;
  });
  std::vector<platform::FolderHold> holds;
  for (const Named& one : named) holds.push_back(HoldFolder(*one.folder));
  return holds;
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

// The search, the merge and the duplicate removal, with the result they give.
void MergeAndReduce(RunState& state, const ScanMemory& limits, const std::string& outputFolder) {
  // The merge holds every source open at once.
  platform::RaiseOpenFileLimit();
  const SearchReport searched = SearchFiles(state.baseFolder, state.filterDate, state.sourceList);
  for (std::size_t i = 0; i < searched.foldersEntered; ++i) Say(kSearchStep);
  SayFailures(searched.failures);
  state.foldersMissed = searched.missedBelow;
  // The output of an earlier run of the day may match the search; merging
  // it into itself would empty it.
  const std::string backupPath = BackupPath(state.outputPath);
  LeaveOutFiles(state.sourceList, {state.outputPath, backupPath});
  // A rerun of the day, after /delsource took the logs that an earlier run
  // merged, must not lose what only the earlier result still holds.
  const std::vector<EarlierResult> earlier =
      state.sourceList.empty() ? std::vector<EarlierResult>()
                               : EarlierResultsOfTheDay(state.outputPath, backupPath, state.filterDate);
  // The result may be read by no one who may not read every file it holds.
  platform::FileAccess access;
  uint64_t expectedBytes = 0;
  for (const std::string& source : state.sourceList) {
    expectedBytes += platform::NarrowAccess(access, source);
  }
  for (const EarlierResult& result : earlier) {
    expectedBytes += platform::NarrowAccess(access, result.path);
  }
  // The repeated lines are found, and the reduced file written, while the
  // merge writes, on the other processor; the duplicate removal then only
  // names the files.
  // Past its memory, the search for repeats parts the lines into scratch
  // files beside the output.
  ScanMemory memory = limits;
  memory.folder = outputFolder;
  memory.access = access;
  DuplicateScan scan;
  scan.memory = memory;
  StartDuplicateScan(scan, expectedBytes, outputFolder, access);
  const bool merged = MergeFiles(state.logfileNameType, state.sourceList, state.outputPath, access, state.outcomes,
                                 &scan.tap, earlier, state.filterDate, &scan.groups);
  FinishDuplicateScan(scan);
  if (!merged) {
    state.runResult = kRunMergeFailed;
    return;
  }
  // From here the merged file stands whole at the output, and then at the
  // backup: running out of memory fails the removal, not the merge.
  state.runResult = kRunDedupFailed;
  if (!SkipDuplicateLines(state.outputPath, &scan, memory)) return;
  state.runResult = MissedSomething(state) ? kRunPartialMerge : kRunSuccess;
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
  memory.limit = std::max(memory.limit, kMemoryLimitFloor);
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

  std::vector<platform::FolderHold> holds;
  if (!NormalizeFolder(state.baseFolder)) {
    state.runResult = kRunBaseFolderEmpty;
  } else {
    state.outputPath = OutputPathOf(state.baseFolder, state.outputFileName);
    // Runs over one base folder, and runs that write into one folder, take
    // turns, from the search to the deletion of the sources: two runs with
    // /delsource over one tree would each merge what the other holds and
    // delete it, and a run that began between another's merge and its
    // duplicate removal would have it back up the reduced file.
    const std::string outputFolder(FolderOf(state.outputPath));
    holds = HoldFolders({state.baseFolder, outputFolder});
    try {
      MergeAndReduce(state, memory, outputFolder);
    } catch (const std::bad_alloc&) {
      // Nothing at the output changes before the merged file is whole.
      SayOutOfMemory();
      if (state.runResult == kRunSuccess) state.runResult = kRunMergeFailed;
      state.outcomes.clear();
    }
  }

  DeleteSourcesWhenAsked(state);
  // Released before any wait for a key, so that no run waits on a person.
  for (const platform::FolderHold hold : holds) platform::ReleaseFolder(hold);
  ReportRunOutcome(state, hooks);
  return state.runResult;
}

}  // namespace vintrel
