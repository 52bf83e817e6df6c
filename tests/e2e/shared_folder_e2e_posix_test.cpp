// Runs over a base folder that other accounts write, done as such a writer
// would: links made before the run or while it runs, sources closed to
// others. The run must not write, show or delete anything outside what it
// was given.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/fault_support.h"
#include "support/test_support.h"

namespace vintrel::test {
namespace {

const std::string kLineA = "24.05.2019\t10:00:00\ta\r\n";
const std::string kLineB = "24.05.2019\t11:00:00\tb\r\n";

std::string Entry(const std::string& system, const std::string& line) { return system + "\t" + line; }

mode_t ModeOf(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

gid_t GroupOf(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? st.st_gid : static_cast<gid_t>(-1);
}

bool IsLink(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

mode_t CurrentUmask() {
  const mode_t mask = umask(022);
  umask(mask);
  return mask;
}

// The output name, made a link by a writer before the run: nothing is
// written anywhere, the link stays, the run fails as with any output it
// cannot open, and the sources stay.
TEST(SharedFolderEndToEndTest, OutputThatIsALinkIsNeverWrittenThrough) {
  struct Case {
    const char* name;
    bool target_exists;
  };
  for (const Case c : {Case{"to a file elsewhere", true}, Case{"to no file yet", false}}) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string base = dir.Path("base");
    WriteFile(base + "/SYS-A/20190524.log", kLineA);
    const std::string target = dir.Path("elsewhere/passwd");
    MakeFolders(dir.Path("elsewhere"));
    if (c.target_exists) WriteFile(target, "root:x:0:0\n");
    ASSERT_EQ(symlink(target.c_str(), (base + "/m.txt").c_str()), 0);
    const TreeSnapshot before = SnapshotTree(dir.root);

    const ProcessResult r = RunVintrelBinary({base, "0", "20190524", "m.txt", "/delsource"});
    EXPECT_EQ(r.status, ExitStatus(-3));
    EXPECT_EQ(r.err, base + "/m.txt : file is a link\n");
    EXPECT_NE(r.out.find("Filemerge error!\n"), std::string::npos) << r.out;
    EXPECT_EQ(TreeDiff(SnapshotTree(dir.root), before), "");
  }
}

// Sources closed to other accounts give a result closed to them too, also
// when yesterday's result of wider access is emptied and written again.
TEST(SharedFolderEndToEndTest, ResultIsNoMoreOpenThanItsSources) {
  struct Case {
    const char* name;
    mode_t mode_a;
    mode_t mode_b;
    bool earlier_result;
  };
  const std::vector<Case> cases = {
      {"both closed", 0600, 0600, false},
      {"one closed", 0644, 0600, true},
      {"group may read", 0640, 0644, false},
      {"all may read", 0644, 0664, true},
  };
  const mode_t usual = 0666 & ~CurrentUmask();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteFile(dir.Path("SYS-A/20190524.log"), kLineA);
    WriteFile(dir.Path("SYS-B/20190524.log"), kLineB);
    chmod(dir.Path("SYS-A/20190524.log").c_str(), c.mode_a);
    chmod(dir.Path("SYS-B/20190524.log").c_str(), c.mode_b);
    if (c.earlier_result) {
      WriteFile(dir.Path("out.txt"), "yesterday\r\n");
      chmod(dir.Path("out.txt").c_str(), 0666);
    }
    const ProcessResult r = RunVintrelBinary({dir.root, "0", "20190524", "out.txt"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(ReadFile(dir.Path("out.txt")), kReducedHeading + Entry("SYS-A", kLineA) + Entry("SYS-B", kLineB));
    const mode_t expected = usual & c.mode_a & c.mode_b;
    EXPECT_EQ(ModeOf(dir.Path("out.txt")), expected);
    EXPECT_EQ(ModeOf(dir.Path("out.bak")), expected);
  }
}

// Run by root over sources of one group, the result belongs to that group;
// over sources of several groups, no group reads more than anyone else.
TEST(SharedFolderEndToEndTest, RootsResultTakesTheGroupTheSourcesShare) {
  if (geteuid() != 0) GTEST_SKIP() << "only root may give a file any group";
  constexpr gid_t kGroup = 4242;
  constexpr gid_t kOtherGroup = 4343;
  struct Case {
    const char* name;
    gid_t group_b;
    mode_t expected;
  };
  const mode_t usual = 0666 & ~CurrentUmask();
  for (const Case c : {Case{"one group", kGroup, usual & 0640}, Case{"two groups", kOtherGroup, usual & 0600}}) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteFile(dir.Path("SYS-A/20190524.log"), kLineA);
    WriteFile(dir.Path("SYS-B/20190524.log"), kLineB);
    for (const auto& [system, group] : {std::pair{"SYS-A", kGroup}, std::pair{"SYS-B", c.group_b}}) {
      const std::string file = dir.Path(std::string(system) + "/20190524.log");
      ASSERT_EQ(chown(file.c_str(), static_cast<uid_t>(-1), group), 0);
      chmod(file.c_str(), 0640);
    }
    const ProcessResult r = RunVintrelBinary({dir.root, "0", "20190524", "out.txt"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    for (const char* name : {"out.txt", "out.bak"}) {
      EXPECT_EQ(ModeOf(dir.Path(name)), c.expected) << name;
      if (c.group_b == kGroup) {
        EXPECT_EQ(GroupOf(dir.Path(name)), kGroup) << name;
      }
    }
  }
}

// A writer links a folder outside the base folder into it: its logs of the
// day are merged as the run always followed such links, but "/delsource"
// deletes only what lies in the base folder's own tree (links within it
// included), and never a log that is a link itself.
TEST(SharedFolderEndToEndTest, DelsourceKeepsLogsBehindALinkToOutside) {
  TempDir dir;
  const std::string base = dir.Path("base");
  WriteFile(base + "/SYS-A/20190524.log", kLineA);
  WriteFile(dir.Path("outside/SYS-B/20190524.log"), kLineB);
  ASSERT_EQ(symlink(dir.Path("outside/SYS-B").c_str(), (base + "/SYS-B").c_str()), 0);
  // A link to a folder that is the base's own (its search skips ~TmpRemote).
  WriteFile(base + "/~TmpRemote/SYS-C/20190524.log", "24.05.2019\t12:00:00\tc\r\n");
  ASSERT_EQ(symlink("~TmpRemote/SYS-C", (base + "/SYS-C").c_str()), 0);
  // A log that is itself a link to a file elsewhere.
  WriteFile(dir.Path("outside/d.log"), "24.05.2019\t13:00:00\td\r\n");
  MakeFolders(base + "/SYS-D");
  ASSERT_EQ(symlink(dir.Path("outside/d.log").c_str(), (base + "/SYS-D/20190524.log").c_str()), 0);

  const ProcessResult r = RunVintrelBinary({base, "0", "20190524", "out.txt", "/delsource"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, base + "/SYS-B/20190524.log : not below the base folder\n" + base +
                       "/SYS-D/20190524.log : file is a link\n");
  EXPECT_NE(r.out.find("Deleting of " + base + "/SYS-B/20190524.log failed!\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("Deleting of " + base + "/SYS-A"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Deleting of " + base + "/SYS-D/20190524.log failed!\n"), std::string::npos) << r.out;
  EXPECT_EQ(ReadFile(dir.Path("outside/SYS-B/20190524.log")), kLineB);
  EXPECT_TRUE(IsLink(base + "/SYS-D/20190524.log"));
  EXPECT_TRUE(FileExists(dir.Path("outside/d.log")));
  EXPECT_FALSE(FileExists(base + "/SYS-A/20190524.log"));
  EXPECT_FALSE(FileExists(base + "/~TmpRemote/SYS-C/20190524.log"));
  EXPECT_NE(ReadFile(base + "/out.txt").find(Entry("SYS-B", kLineB)), std::string::npos);
}

// The writer moves a merged folder out of the base folder while the run
// writes its result, and leaves a link in its place: the same files, now
// outside, are kept.
TEST(SharedFolderEndToEndTest, FolderMovedOutAndLinkedBackDuringTheRunIsKept) {
  TempDir dir;
  const std::string base = dir.Path("base");
  WriteFile(base + "/SYS-A/20190524.log", kLineA);
  WriteFile(base + "/SYS-B/20190524.log", kLineB);
  MakeFolders(dir.Path("outside"));

  StartOptions options;
  options.pause_stream = 1;
  options.pause_after = "-> Search files...\n-> Search files...\n-> Search files...\n-> Merge files...\n";
  ProgramRun run;
  std::string reason;
  ASSERT_TRUE(StartVintrel(run, {base, "0", "20190524", "out.txt", "/delsource"}, options, reason)) << reason;
  ASSERT_TRUE(WaitForPause(run));
  ASSERT_EQ(std::rename((base + "/SYS-B").c_str(), dir.Path("outside/SYS-B").c_str()), 0);
  ASSERT_EQ(symlink(dir.Path("outside/SYS-B").c_str(), (base + "/SYS-B").c_str()), 0);
  const ProcessResult r = FinishRun(run);

  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Deleting of " + base + "/SYS-B/20190524.log failed!\n"), std::string::npos) << r.out;
  EXPECT_EQ(ReadFile(dir.Path("outside/SYS-B/20190524.log")), kLineB);
  EXPECT_TRUE(IsLink(base + "/SYS-B"));
  EXPECT_FALSE(FileExists(base + "/SYS-A/20190524.log"));
}

}  // namespace
}  // namespace vintrel::test
