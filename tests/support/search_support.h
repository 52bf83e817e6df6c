#pragma once

// The file search as its tests call it, on a tree in a folder of the test's own.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "discovery/search.h"
#include "support/test_support.h"

namespace vintrel {

inline constexpr char kDay[] = "20190524";

struct SearchResult {
  std::vector<std::string> sources;
  int folders_entered = 0;  // "-> Search files..." lines
  int returned = 0;
};

inline int CountSearchLines(const std::string& out) {
  int lines = 0;
  for (std::size_t pos = 0; (pos = out.find("-> Search files...\n", pos)) != std::string::npos; ++pos) ++lines;
  return lines;
}

inline SearchResult Search(const std::string& folder, const std::string& filterDate = kDay) {
  SearchResult result;
  testing::internal::CaptureStdout();
  result.returned = SearchFiles(folder, 0, filterDate, result.sources);
  result.folders_entered = CountSearchLines(testing::internal::GetCapturedStdout());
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
