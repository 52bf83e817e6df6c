// The duplicate removal under limits that only POSIX systems set this way.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/phases.h"
#include "dedup/dedup.h"
#include "support/test_support.h"

namespace vintrel {
namespace {

// The output may not grow past a limit that the backup, renamed and never
// written, is not held to. An output of one buffer fails on closing, a larger
// one while the repeats are still being found, which then stop. A reduced
// file that could not be written whole is never put in place.
TEST(SkipDuplicateLinesTest, ReportsAnOutputThatCannotBeWrittenOnceAfterTheSteps) {
  struct Row {
    const char* name;
    int lines;
  };
  const Row rows[] = {{"fails on closing", 2000}, {"fails on the way", 200000}};
  constexpr rlim_t kLimit = 16 * 1024;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    test::TempDir dir;
    std::string input;
    for (int i = 0; i < row.lines; ++i) input += "line " + std::to_string(i) + "\r\nline 0\r\n";
    test::WriteFile(dir.Path("out.txt"), input);
    const pid_t child = fork();
    ASSERT_GE(child, 0) << std::strerror(errno);
    if (child == 0) {
      std::signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{kLimit, kLimit};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0 || std::freopen(dir.Path("stdout").c_str(), "w", stdout) == nullptr ||
          std::freopen(dir.Path("stderr").c_str(), "w", stderr) == nullptr) {
        _exit(2);
      }
      _exit(SkipDuplicateLines(dir.Path("out.txt")) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(test::ReadFile(dir.Path("stdout")),
              "-> Skip duplicate lines...\n  -> Read file...\n  -> Write file...\n");
    EXPECT_EQ(test::ReadFile(dir.Path("stderr")),
              "Error while writing " + dir.Path("out.txt") + " : " + std::strerror(EFBIG) + "\n");
    EXPECT_TRUE(test::ReadFile(dir.Path("out.bak")) == input);
    EXPECT_FALSE(test::FileExists(dir.Path("out.txt")));
    EXPECT_FALSE(test::FileExists(dir.Path("~vintrel-reduced-file.tmp")));
  }
}

// Written from the backup, the reduced file is closed to whom the merged one
// is closed.
TEST(SkipDuplicateLinesTest, ReducedFileFromTheBackupHasTheBackupsAccess) {
  test::TempDir dir;
  test::WriteFile(dir.Path("out.txt"), "a\r\na\r\n");
  chmod(dir.Path("out.txt").c_str(), 0600);
  testing::internal::CaptureStdout();
  ASSERT_TRUE(SkipDuplicateLines(dir.Path("out.txt")));
  testing::internal::GetCapturedStdout();
  struct stat st;
  ASSERT_EQ(stat(dir.Path("out.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(test::ReadFile(dir.Path("out.txt")), "a\r\n");
}

}  // namespace
}  // namespace vintrel
