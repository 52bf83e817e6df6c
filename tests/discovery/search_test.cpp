#include "discovery/search.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/search_support.h"
#include "support/test_support.h"

namespace vintrel {
namespace {

TEST_F(SearchTest, SkipsTmpRemoteFoldersBelowTheBase) {
  Touch("~TmpRemote/20190524.log");
  Touch("a/~TmpRemote/b/20190524.log");
  Touch("c/~tmpremote/20190524.log");  // in a folder of its own: Windows would take it for the one in a/
  Touch("~TmpRemote2/20190524.log");
  Touch("~TmpRemote.log");  // a file of that name is no folder to skip, and no source

  SearchResult result = Search(At(""));
  EXPECT_EQ(result.sources, AtAll({"c/~tmpremote/20190524.log", "~TmpRemote2/20190524.log"}));
  EXPECT_EQ(result.folders_entered, 5u);

  // The base folder itself is searched whatever its name.
  result = Search(At("~TmpRemote"));
  EXPECT_EQ(result.sources, AtAll({"~TmpRemote/20190524.log"}));
  EXPECT_EQ(result.folders_entered, 1u);
}

TEST_F(SearchTest, GoesDepthFirstInByteOrderOfNames) {
  Touch("1/20190524.log");
  Touch("20190524 - B.log");
  Touch("20190524 - a.log");
  Touch("20190524 - \xC3\xA4.log");
  Touch("3/0/20190524.log");
  Touch("3/20190524 - a.log");
  Touch("3/sub/20190524.log");
  Touch("3/sub/20190523.log");
  test::MakeFolders(At("2/empty"));

  std::vector<std::string> sources = {"earlier"};
  EXPECT_EQ(SearchFiles(At(""), kDay, sources).foldersEntered, 7u);
  std::vector<std::string> expected = {"earlier"};
  // Names in byte order; on Windows in the order NTFS keeps, ignoring case.
#ifdef _WIN32
  const char* const b_and_a[] = {"20190524 - a.log", "20190524 - B.log"};
#else
  const char* const b_and_a[] = {"20190524 - B.log", "20190524 - a.log"};
#endif
  for (const std::string& path : AtAll({"1/20190524.log", b_and_a[0], b_and_a[1], "20190524 - \xC3\xA4.log",
                                        "3/0/20190524.log", "3/20190524 - a.log", "3/sub/20190524.log"})) {
    expected.push_back(path);
  }
  EXPECT_EQ(sources, expected);
}

// Every level holds a folder still to enter while the search is below it:
// more levels than it keeps open at once, so those high above are opened
// again on the way back.
TEST_F(SearchTest, FindsFoldersLeftBehindHighAboveADeepPath) {
  constexpr int kDepth = 100;
  std::vector<std::string> expected;
  std::string prefix;
  for (int level = 0; level < kDepth; ++level) {
    Touch(prefix + "b/20190524.log");
    expected.insert(expected.begin(), At(prefix + "b/20190524.log"));
    prefix += "a/";
  }
  const SearchResult result = Search(At(""));
  EXPECT_EQ(result.sources, expected);
  EXPECT_EQ(result.folders_entered, static_cast<std::size_t>(2 * kDepth));
}

TEST_F(SearchTest, MissingOrEmptyBaseFolderGivesNothing) {
  SearchResult result = Search(At("missing"));
  EXPECT_TRUE(result.sources.empty());
  EXPECT_EQ(result.folders_entered, 1u);

  Touch("20190524.log");
  result = Search(At("20190524.log"));  // a file is no folder to list
  EXPECT_TRUE(result.sources.empty());
}

}  // namespace
}  // namespace vintrel
