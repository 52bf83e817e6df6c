// Text files against what only POSIX systems let a test arrange: pipes,
// devices, permissions, writers without locks, other processes, size limits
// and descriptors swapped underneath, and paths from "/".
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/report.h"
#include "support/fault_support.h"
#include "support/test_support.h"
#include "support/text_file_support.h"
#include "text/text_file.h"

namespace vintrel {
namespace {

using test::ReadAllLines;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// Pipes, devices, a NUL inside the path and permissions.
TEST(TextFileOpenTest, FailuresOfPipesDevicesAndPermissionsNameTheirCause) {
  TempDir dir;
  WriteFile(dir.Path("file.txt"), "keep");
  ASSERT_EQ(mkfifo(dir.Path("pipe").c_str(), 0600), 0);
  std::vector<test::FailedOpen> opens = {
      {dir.Path("pipe"), false, platform::OpenStatus::kNotAFile, "not a file"},
      {dir.Path("pipe"), true, platform::OpenStatus::kNotAFile, "not a file"},
      {"/dev/null", false, platform::OpenStatus::kNotAFile, "not a file"},
      {"/dev/null", true, platform::OpenStatus::kNotAFile, "not a file"},
      // Cut at the NUL, the path would name file.txt.
      {dir.Path("file.txt") + std::string(1, '\0') + "x", true, platform::OpenStatus::kOther, std::strerror(EINVAL)},
  };
  if (geteuid() != 0) {  // root passes every permission check
    ASSERT_EQ(chmod(dir.Path("file.txt").c_str(), 0), 0);
    opens.push_back({dir.Path("file.txt"), false, platform::OpenStatus::kAccessDenied, "access denied"});
    opens.push_back({dir.Path("file.txt"), true, platform::OpenStatus::kAccessDenied, "access denied"});
  }
  test::ExpectFailedOpens(opens);
  chmod(dir.Path("file.txt").c_str(), 0600);
  EXPECT_EQ(ReadFile(dir.Path("file.txt")), "keep");
}

TEST(TextFileOpenTest, FullPathFoldsRelativePaths) {
  TempDir dir;
  test::MakeFolders(dir.Path("sub"));
  WriteFile(dir.Path("file.txt"), "x\n");
  // From the current folder up to the root, then down to the file by a detour.
  std::string relative = ".";
  for (const auto& part : std::filesystem::current_path().relative_path()) {
    if (!part.empty()) relative += "/..";
  }
  relative += dir.root + "/./sub/../file.txt";
  TextFile file;
  OpenFailure failure;
  ASSERT_TRUE(file.OpenForReading(relative, failure)) << relative << ": " << Describe(failure);
  EXPECT_EQ(file.FullPath(), dir.Path("file.txt"));
  EXPECT_TRUE(file.Close());
  EXPECT_EQ(file.FullPath(), dir.Path("file.txt"));
}

// Past the system's path limit a file is read, but none is written: what
// becomes of a written file (renamed, flushed) takes its path whole.
TEST(TextFileOpenTest, PastThePathLimitReadButNotWritten) {
  TempDir dir;
  constexpr int kDepth = 900;  // past twice the limit
  const std::string name = "folder.10";
  std::string deep = dir.root;
  test::MakeDeepFolders(dir.root, name, kDepth, [&](int folder_fd, int level) {
    deep += "/" + name;
    if (level == kDepth) test::WriteFileAt(folder_fd, "a.log", "line\r\n");
  });
  ASSERT_GT(deep.size(), 2u * PATH_MAX);
  EXPECT_EQ(ReadAllLines(deep + "/a.log"), std::vector<std::string>{"line"});
  TextFile file;
  OpenFailure failure;
  EXPECT_FALSE(file.OpenForWriting(deep + "/b.log", failure));
  EXPECT_EQ(failure.reason, platform::OpenStatus::kPathTooLong);
  EXPECT_FALSE(file.OpenForReading(deep + "/b.log", failure));
  EXPECT_EQ(failure.reason, platform::OpenStatus::kFileNotFound);
  if (!::testing::Test::HasFailure()) test::RemoveTree(dir.root + "/" + name);
}

TEST(TextFileExclusiveTest, WriterWithoutLockKeepsSourceFromBeingRead) {
  TempDir dir;
  const std::string path = dir.Path("live.log");
  WriteFile(path, "line\n");
  TextFile file;
  OpenFailure failure;

  const int writer = open(path.c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(writer, 0);
  const bool opened = file.OpenForReading(path, failure);
  if (test::kSeesWritersWithoutLocks) {
    EXPECT_FALSE(opened);
    EXPECT_EQ(Describe(failure), "file is in use");
  } else {
    // Without leases only a lock shows a writer.
    EXPECT_TRUE(opened) << Describe(failure);
    EXPECT_TRUE(file.Close());
  }
  close(writer);

  // A plain reader does not count; and the probe leaves no lease behind that
  // would stall a writer opening the file afterwards.
  const int reader = open(path.c_str(), O_RDONLY);
  ASSERT_GE(reader, 0);
  ASSERT_TRUE(file.OpenForReading(path, failure)) << Describe(failure);
  const int late_writer = open(path.c_str(), O_WRONLY | O_NONBLOCK);
  EXPECT_GE(late_writer, 0) << std::strerror(errno);
  if (late_writer >= 0) close(late_writer);
  close(reader);
  EXPECT_TRUE(file.Close());
}

// A writer that takes no lock may add lines after the reading found the end
// and before the file is stamped: the stamp must then differ from the file's,
// or the source would pass for merged whole and be deleted. A file that
// ends at its end mark is stamped as it stands.
TEST(TextFileExclusiveTest, LinesAddedAfterTheEndChangeTheStamp) {
  struct Row {
    std::string bytes;
    std::string added;
    bool sameStamp;
  };
  const std::vector<Row> rows = {
      {"a\nb\n", "c\n", false},
      {"a\nb\n", "", true},
      {"a\n\x1A"
       "after the mark\n",
       "", true},
  };
  TempDir dir;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const std::string path = dir.Path(std::to_string(i) + ".log");
    WriteFile(path, rows[i].bytes);
    TextFile file;
    OpenFailure failure;
    ASSERT_TRUE(file.OpenForReading(path, failure)) << Describe(failure);
    std::string line;
    while (file.ReadLine(line)) {
    }
    const int writer = open(path.c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(write(writer, rows[i].added.data(), rows[i].added.size()), static_cast<ssize_t>(rows[i].added.size()));
    close(writer);
    platform::FileStamp read;
    platform::FileStamp now;
    ASSERT_TRUE(file.Stamp(read));
    ASSERT_TRUE(platform::StampFile(path, now));
    EXPECT_EQ(read == now, rows[i].sameStamp) << "row " << i;
    EXPECT_TRUE(file.Close());
  }
}

TEST(TextFileExclusiveTest, FileHeldByAnotherProcess) {
  TempDir dir;
  const std::string path = dir.Path("shared.log");
  WriteFile(path, "keep\r\n");
  int opened[2];
  int release[2];
  ASSERT_EQ(pipe(opened), 0);
  ASSERT_EQ(pipe(release), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(opened[0]);
    close(release[1]);
    TextFile held;
    OpenFailure failure;
    const char ok = held.OpenForReading(path, failure) ? '1' : '0';
    (void)!write(opened[1], &ok, 1);
    char ignored;
    (void)!read(release[0], &ignored, 1);  // returns once the parent closes its end
    _exit(0);
  }
  close(opened[1]);
  close(release[0]);
  char ok = '0';
  ASSERT_EQ(read(opened[0], &ok, 1), 1);
  ASSERT_EQ(ok, '1');

  for (const bool writing : {false, true}) {
    TextFile file;
    OpenFailure failure;
    EXPECT_FALSE(writing ? file.OpenForWriting(path, failure) : file.OpenForReading(path, failure));
    EXPECT_EQ(failure.reason, platform::OpenStatus::kInUse);
  }
  EXPECT_EQ(ReadFile(path), "keep\r\n");

  close(release[1]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  close(opened[0]);
  EXPECT_EQ(ReadAllLines(path), std::vector<std::string>{"keep"});
}

TEST(TextFileErrorsTest, WriteErrorIsKeptAndReported) {
  TempDir dir;
  const std::string path = dir.Path("big.log");
  constexpr rlim_t kLimit = 1000;
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The file size limit turns writes beyond it into EFBIG.
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{kLimit, kLimit};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(10);
    TextFile file;
    OpenFailure failure;
    if (!file.OpenForWriting(path, failure)) _exit(11);
    const std::string line(99, 'w');
    // Full buffers are written behind the caller's back, so the error shows
    // a few buffers later; writing must then stop.
    for (int i = 0; i < 200000 && file.Error() == 0; ++i) {
      file.WriteText(line);
      file.WriteText("\n");
    }
    if (file.Error() != EFBIG) _exit(12);
    file.WriteText("dropped\n");
    if (file.Close()) _exit(13);
    if (file.Error() != EFBIG || platform::ErrorMessage(file.Error()).empty()) _exit(14);
    // Bytes written from where they stand fail the same way.
    TextFile other;
    if (!other.OpenForWriting(path + ".2", failure)) _exit(15);
    const std::string run(4000, 'r');
    for (int i = 0; i < 10; ++i) other.WriteBorrowed(run);
    other.ReleaseBorrowed();
    if (other.Error() != EFBIG || other.Close()) _exit(16);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // What was written before the error stays.
  EXPECT_EQ(ReadFile(path).size(), kLimit);
  EXPECT_EQ(ReadFile(path + ".2").size(), kLimit);
}

TEST(TextFileErrorsTest, ReadErrorEndsReadingAndIsReported) {
  // The process's own memory reads as a file whose first bytes (the
  // unmapped page at address 0) fail with an I/O error.
  const std::string path = "/proc/self/mem";
  TextFile file;
  OpenFailure failure;
  if (!file.OpenForReading(path, failure)) GTEST_SKIP() << path << ": " << Describe(failure);
  std::string line = "stale";
  EXPECT_FALSE(file.ReadLine(line));
  EXPECT_EQ(line, "");
  EXPECT_EQ(file.Error(), EIO);
  EXPECT_FALSE(platform::ErrorMessage(file.Error()).empty());
  EXPECT_FALSE(file.Close());
  EXPECT_EQ(file.Error(), EIO);  // the close keeps the first error
}

// Any other cause is described by the system's own message for it.
TEST(TextFileDescribeTest, OtherCauseIsTheSystemsMessage) {
  OpenFailure noRoom;
  noRoom.reason = platform::OpenStatus::kOther;
  noRoom.errorCode = ENOSPC;
  EXPECT_EQ(Describe(noRoom), std::strerror(ENOSPC));
}

}  // namespace
}  // namespace vintrel
