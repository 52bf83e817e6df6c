#include "app/finish.h"

#include <string>
#include <vector>

#include "app/report.h"
#include "dedup/dedup.h"
#include "platform/desktop.h"
#include "platform/file.h"

namespace vintrel {

namespace {

// A source may go only when all it holds is in the result, it is still the
// file that was merged (a writer may have added to it since), and it lies
// in the base folder's own tree: a folder link that another account put
// there is followed for the merge, but its files are not the run's to delete.
bool RemoveMergedSource(const RunState& state, std::size_t index) {
  if (index >= state.outcomes.size()) return false;
  const SourceOutcome& outcome = state.outcomes[index];
  return outcome.readWhole && !outcome.textWithoutEntry &&
         platform::RemoveFileBelow(state.baseFolder, state.sourceList[index], outcome.endStamp);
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
    if (!safe || !RemoveMergedSource(state, i)) {
      SayDeletingFailed(path);
    }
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
    platform::OpenWithDesktop(state.outputFileName, state.baseFolder);
  }
  if (state.runResult == kRunSuccess) return;
  if (message != nullptr) {
    Say(message);
    if (state.show) platform::ShowMessageBox("Vintrel", message);
  }
  RunFailureEpilogue(state.runResult, hooks);
}

void RunFailureEpilogue(int32_t runResult, const RunHooks& hooks) {
  SayErrorAndKeyPrompt(runResult);
  hooks.waitForKey();
}

}  // namespace vintrel
