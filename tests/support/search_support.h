#pragma once

// The file search as its tests call it, on a tree in a folder of the test's own.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "discovery/search.h"
#include "support/test_support.h"
#include "text/text_helpers.h"

namespace vintrel {

inline constexpr char kDay[] = "20190524";

struct SearchResult {
  std::vector<std::string> sources;
  std::size_t folders_entered = 0;  // "-> Search files..." lines
};

/// Searches `folder` after normalising it, as a run does.
inline SearchResult Search(std::string folder, const std::string& filterDate = kDay) {
  SearchResult result;
  EXPECT_TRUE(NormalizeFolder(folder));
  result.folders_entered = SearchFiles(folder, filterDate, result.sources).foldersEntered;
  return result;
}

class SearchTest : public testing::Test {
 protected:
  void Touch(const std::string& relative) { test::WriteFile(dir_.Path(relative), "x\n"); }
  std::string At(const std::string& relative) const { return dir_.Path(relative); }
  std::vector<std::string> AtAll(const std::vector<std::string>& relatives) const {
    std::vector<std::string> paths;
    for (const std::string& relative : relatives) paths.push_back(At(relative));
    return paths;
  }
  test::TempDir dir_;
};

}  // namespace vintrel
