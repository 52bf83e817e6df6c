#include "platform/file.h"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace vintrel::platform {
namespace {

using test::FileExists;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

TEST(RenameReplacingTest, MovesAndReplaces) {
  TempDir dir;
  const std::string from = dir.Path("day.log");
  const std::string to = dir.Path("day.bak");
  WriteFile(from, "merged");
  WriteFile(to, "older backup");
  int errorCode = 0;
  ASSERT_TRUE(RenameReplacing(from, to, errorCode)) << errorCode;
  EXPECT_FALSE(FileExists(from));
  EXPECT_EQ(ReadFile(to), "merged");

  // Nothing to move.
  errorCode = 0;
  EXPECT_FALSE(RenameReplacing(from, to, errorCode));
  EXPECT_NE(errorCode, 0);
  EXPECT_EQ(ReadFile(to), "merged");

  // A file cannot be moved onto itself, nor onto another name of itself.
  std::filesystem::create_hard_link(test::FsPath(to), test::FsPath(dir.Path("alias")));
  for (const std::string& target : {to, dir.Path("alias")}) {
    errorCode = 0;
    EXPECT_FALSE(RenameReplacing(to, target, errorCode)) << target;
    EXPECT_NE(errorCode, 0);
  }
  EXPECT_EQ(ReadFile(to), "merged");
}

TEST(FileIdentityTest, SameFileAndDelete) {
  TempDir dir;
  const std::string path = dir.Path("a.log");
  WriteFile(path, "x");
  WriteFile(dir.Path("b.log"), "x");
  EXPECT_TRUE(SameFile(path, dir.root + "/.//a.log"));
  EXPECT_FALSE(SameFile(path, dir.Path("b.log")));
  EXPECT_FALSE(SameFile(path, dir.Path("missing")));
  EXPECT_FALSE(SameFile(dir.Path("missing"), dir.Path("missing")));

  EXPECT_TRUE(RemoveFile(path));
  EXPECT_FALSE(FileExists(path));
  EXPECT_FALSE(RemoveFile(path));
}

}  // namespace
}  // namespace vintrel::platform
