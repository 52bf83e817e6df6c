#include "app/finish.h"

#include <string>
#include <vector>

#include "app/report.h"
#include "dedup/dedup.h"
#include "platform/desktop.h"
#include "platform/file.h"
#include "platform/terminal.h"

namespace vintrel {

namespace {

// Why a source must stay although the run went well enough to delete: all
// it holds must be in the result. Lines that are no entries are in no
// result; a heading or blank lines are no loss, but text after an entry (a
// note, a stack trace) or lines meant as entries would be.
KeptSource WhyKeep(const RunState& state, std::size_t index) {
  KeptSource kept;
  if (index >= state.outcomes.size() || !state.outcomes[index].readWhole) {
    kept.reason = KeptSource::Reason::kNotRead;
    return kept;
  }
  const SourceOutcome& outcome = state.outcomes[index];
  if (outcome.unreadStamps > 0) {
    kept.reason = KeptSource::Reason::kUnreadStamps;
    kept.lines = outcome.unreadStamps;
  } else if (outcome.textWithoutEntry) {
    kept.reason = KeptSource::Reason::kNoEntry;
  } else if (outcome.textAfterEntry > 0) {
    kept.reason = KeptSource::Reason::kTextAfterEntry;
    kept.lines = outcome.textAfterEntry;
  }
  return kept;
}

// A source goes only while it is still the file that was merged (a writer
// may have added to it since), and when it lies in the base folder's own
// tree: a folder link that another account put there is followed for the
// merge, but its files are not the run's to delete.
KeptSource RemoveMergedSource(const RunState& state, std::size_t index) {
  KeptSource kept;
  kept.removal = platform::RemoveFileBelow(state.baseFolder, state.sourceList[index], state.outcomes[index].endStamp);
  if (kept.removal.status != platform::RemoveStatus::kRemoved) kept.reason = KeptSource::Reason::kRemovalFailed;
  return kept;
}

// The merged file is the only copy once the sources are gone, so it must be
// on the disk, not just in the cache, before any of them goes.
bool ResultsOnDisk(const RunState& state) {
  bool ok = true;
  for (const std::string& path : {state.outputPath, BackupPath(state.outputPath)}) {
    if (!path.empty() && platform::FileExists(path) && !platform::FlushToDisk(path)) ok = false;
  }
  return ok;
}

// Sources go only when their entries are safe elsewhere: after success (a
// partial one too), or after a failed duplicate removal, which leaves the
// merged file as backup.
// A failed merge keeps every source, since they hold the only copy.
void DeleteSources(const RunState& state) {
  if (state.runResult != kRunSuccess && state.runResult != kRunDedupFailed && state.runResult != kRunPartialMerge) {
    return;
  }
  const bool safe = ResultsOnDisk(state);
  for (std::size_t i = 0; i < state.sourceList.size(); ++i) {
    const std::string& path = state.sourceList[i];
    KeptSource kept = WhyKeep(state, i);
    if (kept.reason == KeptSource::Reason::kNone && !safe) kept.reason = KeptSource::Reason::kResultNotOnDisk;
    if (kept.reason == KeptSource::Reason::kNone) kept = RemoveMergedSource(state, i);
    if (kept.reason != KeptSource::Reason::kNone) SayDeletingFailed(path, kept);
  }
}

}  // namespace

void DeleteSourcesWhenAsked(const RunState& state) {
  if (state.delsource) DeleteSources(state);
}

void ReportRunOutcome(const RunState& state, const RunHooks& hooks) {
  const char* message = FailureMessage(state.runResult);
  // A partial result is still the day's best: it is shown as a whole one is.
  if (state.show && (state.runResult == kRunSuccess || state.runResult == kRunPartialMerge)) {
    if (!platform::OpenWithDesktop(state.outputFileName, state.baseFolder)) SayNoProgramToOpen(state.outputPath);
  }
  if (state.runResult == kRunSuccess) return;
  if (message != nullptr) {
    Say(message);
    // A box that no one can see would hold an unattended run for good.
    if (state.show && platform::ShouldShowMessageBox(hooks.gatherPresence())) {
      platform::ShowMessageBox("Vintrel", message);
    }
  }
  RunFailureEpilogue(state.runResult, hooks);
}

void RunFailureEpilogue(int32_t runResult, const RunHooks& hooks) {
  SayErrorCode(runResult);
  // The prompt only where a key is then awaited: in a log file it would
  // tell of a wait that never happened.
  if (!platform::ShouldWaitForKey(hooks.gatherPresence())) return;
  SayPressAnyKey();
  hooks.waitForKey();
}

}  // namespace vintrel
