// The file layer where POSIX shows through: paths from "/", links, errno
// values, devices and the limit on open files.
#include "platform/file.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace vintrel::platform {
namespace {

using test::FileExists;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// AbsolutePath folds "." and ".." as text against the current folder. ".." above the root stays at
// the root, doubled separators collapse, a trailing separator is kept, and "..." is an ordinary
// name.
TEST(AbsolutePathTest, FoldsAsText) {
  const std::string cwd = std::filesystem::current_path().string();
  const std::string parent = std::filesystem::current_path().parent_path().string();
  struct Row {
    std::string path;
    std::string absolute;
  };
  const std::vector<Row> rows = {
      {"a/./b/../c", cwd + "/a/c"},
      {"", cwd},
      {".", cwd},
      {"../x", (parent == "/" ? "" : parent) + "/x"},
      {"/x/../y", "/y"},
      {"/../../a", "/a"},
      {"//a//b/", "/a/b/"},
      {"/a/b/..", "/a"},
      {"/a/b/../", "/a/"},
      {"/", "/"},
      {"/a/.../b", "/a/.../b"},
  };
  for (const Row& row : rows) {
    // Starting from "stale" shows that the result replaces the output string rather than adding to
    // it.
    std::string absolute = "stale";
    ASSERT_TRUE(AbsolutePath(row.path, absolute));
    EXPECT_EQ(absolute, row.absolute) << "path \"" << row.path << "\"";
  }
}

TEST(AbsolutePathTest, KeepsLinksAsWritten) {
  TempDir dir;
  test::MakeFolders(dir.Path("real/inner"));
  ASSERT_EQ(symlink(dir.Path("real/inner").c_str(), dir.Path("link").c_str()), 0);
  std::string absolute;
  ASSERT_TRUE(AbsolutePath(dir.Path("link/../x.log"), absolute));
  // "link/.." folds to the temp folder itself, not to the parent of the link's target, so links
  // are not followed.
  EXPECT_EQ(absolute, dir.Path("x.log"));
}

TEST(RenameReplacingTest, NothingToMoveIsENOENT) {
  TempDir dir;
  const std::string to = dir.Path("day.bak");
  WriteFile(to, "merged");
  int errorCode = 0;
  EXPECT_FALSE(RenameReplacing(dir.Path("day.log"), to, &errorCode));
  EXPECT_EQ(errorCode, ENOENT);
  // A failed rename leaves the existing target untouched.
  EXPECT_EQ(ReadFile(to), "merged");
}

TEST(RenameReplacingTest, DoesNotCopyAcrossDevices) {
  TempDir dir;
  const std::string other_device = "/dev/shm";
  struct stat here;
  struct stat there;
  // The test needs /dev/shm to exist and to sit on another device than the temp folder; otherwise
  // it is skipped.
  if (stat(dir.root.c_str(), &here) != 0 || stat(other_device.c_str(), &there) != 0 || here.st_dev == there.st_dev) {
    GTEST_SKIP() << "no second file system at hand";
  }
  const std::string from = dir.Path("day.log");
  // The process id keeps names from runs in parallel apart on the shared device.
  const std::string to = other_device + "/vintrel-rename-" + std::to_string(getpid());
  WriteFile(from, "merged");
  int errorCode = 0;
  EXPECT_FALSE(RenameReplacing(from, to, &errorCode));
  // Across devices the rename fails with EXDEV and falls back to no copy: the source stays and no
  // target appears.
  EXPECT_EQ(errorCode, EXDEV);
  EXPECT_EQ(ReadFile(from), "merged");
  EXPECT_FALSE(FileExists(to));
}

TEST(OpenFileLimitTest, SoftLimitRisesToHardLimit) {
  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &before), 0);
  RaiseOpenFileLimit();
  rlimit after{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &after), 0);
  // RaiseOpenFileLimit lifts the soft limit on open files to the hard limit.
  EXPECT_EQ(after.rlim_cur, before.rlim_max);
}

}  // namespace
}  // namespace vintrel::platform
