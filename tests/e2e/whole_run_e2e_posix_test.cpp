// Whole runs over trees that only POSIX systems make this way: folder paths
// past Windows' MAX_PATH.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace vintrel::test {
namespace {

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
