#include "dedup/dedup.h"

#include "text/console.h"

namespace vintrel {

// Stand-in until the duplicate removal lands.
bool SkipDuplicateLines(const std::string&) {
  WriteOutLine("-> Skip duplicate lines...");
  return false;
}

}  // namespace vintrel
