// What only Windows has: drives with a current folder of their own.
#include <string>

#include <gtest/gtest.h>

#include "support/test_support.h"
#include "text/text_helpers.h"

namespace vintrel::test {
namespace {

TEST(DriveRelativeTest, ADriveWithoutAFolderAfterIt) {
  for (const char* path : {"E:day.txt", "E:", "e:logs\\day.txt", "E:..\\day.txt"}) {
    EXPECT_TRUE(IsDriveRelative(path)) << path;
  }
  for (const char* path : {"E:\\day.txt", "E:/day.txt", "\\day.txt", "day.txt", "\\\\server\\share\\day.txt", ""}) {
    EXPECT_FALSE(IsDriveRelative(path)) << path;
  }
}

// An output named by a drive alone ("E:day.txt") lies in that drive's
// current folder, which the run holds as any other output's folder.
TEST(RunControlEndToEndTest, DriveRelativeOutputIsInTheDrivesCurrentFolder) {
  TempDir dir;
  WriteFile(dir.Path("logs/A/20190524.log"), "2019-05-24\t10:00:00,0\ta\r\n");
  MakeFolders(dir.Path("out"));
  const std::string drive = dir.root.substr(0, 2);
  ASSERT_EQ(drive[1], ':') << dir.root;
  const ProcessResult r = RunVintrelBinary({dir.Path("logs"), "0", "20190524", drive + "day.txt"}, {}, dir.Path("out"));
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(ReadFile(dir.Path("out/day.bak")), kHeading + "A\t2019-05-24\t10:00:00,0\ta\r\n");
  EXPECT_TRUE(FileExists(dir.Path("out/day.txt")));
  EXPECT_FALSE(FileExists(dir.Path("logs/day.txt")));
}

}  // namespace
}  // namespace vintrel::test
