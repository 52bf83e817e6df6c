#include "merge/merge.h"

#include "text/console.h"

namespace vintrel {

// Stand-in until the merge engine lands: it never claims a merge it did not do.
bool MergeFiles(int32_t, const std::vector<std::string>& sourceList, const std::string&, std::vector<bool>* merged) {
  WriteOutLine("-> Merge files...");
  if (merged != nullptr) merged->assign(sourceList.size(), false);
  if (sourceList.empty()) WriteErrLine("No logfiles to merge found!");
  return false;
}

}  // namespace vintrel
