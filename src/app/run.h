#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "merge/merge.h"
#include "merge/system_name.h"
#include "platform/terminal.h"

namespace vintrel {

/// Exit statuses of a run (the process keeps their low 8 bits).
enum RunResult : int32_t {
  kRunSuccess = 0,
  kRunFrameworkFailed = 1,
  kRunUsageShown = -1,
  kRunBaseFolderEmpty = -2,
  kRunMergeFailed = -3,
  kRunDedupFailed = -4,
  kRunPartialMerge = -5,  // the result holds all that could be read, not the whole day
};

/// Everything one run keeps, from the arguments to the result.
struct RunState {
  std::string baseFolder;  // normalised once read
  LogfileNameType logfileNameType = LogfileNameType::kFolderPerSystem;
  std::string filterDate;
  std::string outputFileName;
  std::string outputPath;  // the output file name, behind the base folder unless it is a full path
  bool show = false;
  bool delsource = false;
  std::vector<std::string> sourceList;
  std::vector<SourceOutcome> outcomes;  // per source: what the merge made of it
  bool foldersMissed = false;           // a folder below the base could not be listed
  int32_t runResult = kRunSuccess;
};

/// What the run needs from its surroundings; tests replace them.
struct RunHooks {
  bool (*initializeFramework)();
  platform::PresenceFacts (*gatherPresence)();  // whether a person sees the run end
  void (*waitForKey)();
};

/// The platform's own hooks.
RunHooks DefaultRunHooks();

/// One whole run over `args` (program name first). Returns the RunResult.
int32_t RunVintrel(const std::vector<std::string>& args, const RunHooks& hooks);

}  // namespace vintrel
