// The search over trees that only POSIX systems make: names with tabs,
// trailing blanks or apart only by case, links, folders without permissions,
// and trees deeper than Windows' paths reach.
#include "discovery/search.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/fault_support.h"
#include "support/search_support.h"
#include "support/test_support.h"

namespace vintrel {
namespace {

TEST_F(SearchTest, SelectsLogFilesByExtensionAndDatePart) {
  const std::vector<std::string> names = {
      "20190524.log",
      "20190524 - SYS-A.log",
      "20190524-2.LOG",
      "20190524 .log",
      "20190524.Log",
      "20190523 - SYS-A.log",
      "-20190524.log",
      "2019-05-24.log",
      "20190524.old.log",
      "20190524.log.bak",
      "20190524.txt",
      "20190524",
      ".log",
      " - x.log",
      "-.log",
      "\t20190524\t- y.log",
  };
  for (const std::string& name : names) Touch(name);
  test::MakeFolders(At("20190524.log.d/20190524.log"));  // a folder is never a source

  struct Row {
    std::string filterDate;
    std::vector<std::string> selected;  // in name order
  };
  const std::vector<Row> rows = {
      {kDay,
       {"\t20190524\t- y.log", "20190524 - SYS-A.log", "20190524 .log", "20190524-2.LOG", "20190524.Log",
        "20190524.log"}},
      {"20190523", {"20190523 - SYS-A.log"}},
      {" 20190524", {}},
      {"", {" - x.log", ".log"}},
      {"-", {"-.log"}},
      {"2019", {"2019-05-24.log"}},
  };
  for (const Row& row : rows) {
    const SearchResult result = Search(At(""), row.filterDate);
    EXPECT_EQ(result.sources, AtAll(row.selected)) << "filter: \"" << row.filterDate << "\"";
    EXPECT_EQ(result.folders_entered, 3u);
  }
}

TEST_F(SearchTest, TrimsOnlyTheBaseFolder) {
  Touch("SYS-A/20190524.log");
  Touch("SYS-B /20190524.log");
  Touch("   /20190524.log");
  const std::vector<std::string> expected = AtAll({"   /20190524.log", "SYS-A/20190524.log", "SYS-B /20190524.log"});

  for (const std::string& base : {dir_.root, dir_.root + "/", " \t" + dir_.root + "  "}) {
    const SearchResult result = Search(base);
    EXPECT_EQ(result.sources, expected) << "base: \"" << base << "\"";
    EXPECT_EQ(result.folders_entered, 4u);
  }
}

// The first path in listing order that reaches a folder is the one it is
// searched under; "sys" itself comes after the link to it.
TEST_F(SearchTest, ListsEveryFolderOnceUnderTheFirstPathToIt) {
  Touch("sys/20190524.log");
  ASSERT_EQ(symlink("..", At("sys/up").c_str()), 0);
  ASSERT_EQ(symlink(".", At("sys/self").c_str()), 0);
  ASSERT_EQ(symlink("sys", At("linked").c_str()), 0);
  ASSERT_EQ(symlink("nowhere", At("dangling").c_str()), 0);

  const SearchResult result = Search(At(""));
  EXPECT_EQ(result.sources, AtAll({"linked/20190524.log"}));
  EXPECT_EQ(result.folders_entered, 2u);
}

TEST_F(SearchTest, UnreadableFolderContributesNothing) {
  Touch("a/20190524.log");
  Touch("b/20190524.log");
  Touch("c/20190524.log");
  ASSERT_EQ(chmod(At("b").c_str(), 0), 0);
  // Permissions do not stop root: search as nobody, in a child process.
  ASSERT_EQ(chmod(dir_.root.c_str(), 0755), 0);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(2);
    std::vector<std::string> sources;
    // The unreadable folder is entered too, and told.
    const SearchReport report = SearchFiles(At(""), kDay, sources);
    if (report.foldersEntered != 4) _exit(3);
    if (report.failures.size() != 1 || report.failures[0].path != At("b") ||
        report.failures[0].reason != platform::OpenStatus::kAccessDenied || !report.missedBelow) {
      _exit(4);
    }
    _exit(sources == AtAll({"a/20190524.log", "c/20190524.log"}) ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: wrong sources, 2: could not drop privileges, 3: wrong folders, 4: not told";
}

TEST_F(SearchTest, FindsFilesInVeryDeepTrees) {
  constexpr int kDepth = 1500;
  std::string relative;
  std::vector<std::string> expected;
  test::MakeDeepFolders(dir_.root, "d", kDepth, [&](int folder_fd, int level) {
    relative += "d/";
    if (level == 1000 || level == kDepth) {
      test::WriteFileAt(folder_fd, std::string(kDay) + ".log", "x\n");
      expected.push_back(At(relative + kDay + ".log"));
    }
  });

  const SearchResult result = Search(At(""));
  EXPECT_EQ(result.sources, expected);
  EXPECT_EQ(result.folders_entered, static_cast<std::size_t>(kDepth + 1));
}

}  // namespace
}  // namespace vintrel
