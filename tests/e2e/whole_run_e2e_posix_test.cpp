// Whole runs over trees that only POSIX systems make this way: logs held
// open by their writers, links, and folder paths past Windows' MAX_PATH.
#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace vintrel::test {
namespace {

// A log its writer still holds open is skipped, and kept by /delsource.
TEST(WholeRunEndToEndTest, SourceHeldByItsWriterIsSkippedAndKept) {
  TempDir dir;
  WriteFile(dir.Path("A/20190524.log"), "2019-05-24\t10:00:00,0\ta\r\n");
  WriteFile(dir.Path("B/20190524.log"), "2019-05-24\t09:00:00,0\tb\r\n");
  const int writer = open(dir.Path("B/20190524.log").c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(writer, 0);
  ProcessResult r = RunVintrelBinary({dir.root, "0", "20190524", "out.txt", "/delsource"});
  close(writer);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.err, dir.Path("B/20190524.log") + " : file is in use\n");
  EXPECT_NE(r.out.find("Deleting of " + dir.Path("B/20190524.log") + " failed!\n"), std::string::npos) << r.out;
  EXPECT_FALSE(FileExists(dir.Path("A/20190524.log")));
  EXPECT_EQ(ReadFile(dir.Path("B/20190524.log")), "2019-05-24\t09:00:00,0\tb\r\n");
  EXPECT_EQ(ReadFile(dir.Path("out.bak")), kHeading + "A\t2019-05-24\t10:00:00,0\ta\r\n");
}

// Sources that are all in use have merged nothing: the run fails before it
// touches the result of an earlier run.
TEST(WholeRunEndToEndTest, NoSourceToOpenLeavesTheEarlierResult) {
  TempDir dir;
  WriteFile(dir.Path("A/20190524.log"), "2019-05-24\t10:00:00,0\ta\r\n");
  ASSERT_EQ(RunVintrelBinary({dir.root, "0", "20190524", "out.txt"}).status, 0);
  const std::string result = ReadFile(dir.Path("out.txt"));
  const std::string backup = ReadFile(dir.Path("out.bak"));
  const int writer = open(dir.Path("A/20190524.log").c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(writer, 0);
  ProcessResult r = RunVintrelBinary({dir.root, "0", "20190524", "out.txt", "/delsource"});
  close(writer);
  EXPECT_EQ(r.status, 253);
  EXPECT_EQ(r.err, dir.Path("A/20190524.log") + " : file is in use\n");
  EXPECT_NE(r.out.find("Filemerge error!\n"), std::string::npos) << r.out;
  EXPECT_EQ(ReadFile(dir.Path("out.txt")), result);
  EXPECT_EQ(ReadFile(dir.Path("out.bak")), backup);
  EXPECT_TRUE(FileExists(dir.Path("A/20190524.log")));
}

// Folder paths past 255 bytes are ordinary here: the system name and the
// backup beside the output come out as in any other folder.
TEST(WholeRunEndToEndTest, DeepFolderPathsGiveNamesAndBackups) {
  TempDir dir;
  const std::string base = dir.Path(std::string(200, 'a') + "/" + std::string(200, 'b'));
  const std::string line = "2019-05-24\t10:00:00,0\ta\r\n";
  WriteFile(base + "/SYS-A/20190524.log", line);
  ProcessResult r = RunVintrelBinary({base, "0", "20190524", "out.txt"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(ReadFile(base + "/out.bak"), kHeading + "SYS-A\t" + line);
  EXPECT_EQ(ReadFile(base + "/out.txt"), kReducedHeading + "SYS-A\t" + line);
}

}  // namespace
}  // namespace vintrel::test
