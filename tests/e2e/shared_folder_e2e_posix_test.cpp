// Runs over a base folder that other accounts write, done as such a writer
// would: links made before the run or while it runs, sources closed to
// others. The run must not write, show or delete anything outside what it
// was given.
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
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
    chmod(dir.root.c_str(), 0755);  // folders that let everyone pass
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
// over sources of several groups, no group reads more than anyone else. A
// folder on the way that only a group may pass leaves the group reading only
// when it is that group.
TEST(SharedFolderEndToEndTest, RootsResultTakesTheGroupTheSourcesShare) {
  if (geteuid() != 0) GTEST_SKIP() << "only root may give a file any group";
  constexpr gid_t kGroup = 4242;
  constexpr gid_t kOtherGroup = 4343;
  struct Case {
    const char* name;
    gid_t group_b;
    mode_t folder_mode;  // of SYS-B
    gid_t folder_group;
    mode_t expected;
  };
  const mode_t usual = 0666 & ~CurrentUmask();
  const std::vector<Case> cases = {
      {"one group", kGroup, 0755, 0, usual & 0640},
      {"two groups", kOtherGroup, 0755, 0, usual & 0600},
      {"a folder only the group passes", kGroup, 0750, kGroup, usual & 0640},
      {"a folder only another group passes", kGroup, 0750, kOtherGroup, usual & 0600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    chmod(dir.root.c_str(), 0755);
    WriteFile(dir.Path("SYS-A/20190524.log"), kLineA);
    WriteFile(dir.Path("SYS-B/20190524.log"), kLineB);
    for (const auto& [system, group] : {std::pair{"SYS-A", kGroup}, std::pair{"SYS-B", c.group_b}}) {
      const std::string file = dir.Path(std::string(system) + "/20190524.log");
      ASSERT_EQ(chown(file.c_str(), static_cast<uid_t>(-1), group), 0);
      chmod(file.c_str(), 0640);
    }
    ASSERT_EQ(chown(dir.Path("SYS-B").c_str(), static_cast<uid_t>(-1), c.folder_group), 0);
    chmod(dir.Path("SYS-B").c_str(), c.folder_mode);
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

constexpr uid_t kWriter = 65534;  // "nobody": an account that may write the base folder

std::string LineAt(int hour, const std::string& text) {
  char line[64];
  std::snprintf(line, sizeof line, "24.05.2019\t%02d:00:00\t%s\r\n", hour, text.c_str());
  return line;
}

uid_t OwnerOf(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? st.st_uid : static_cast<uid_t>(-1);
}

// What a writer leaves in the tree before a root run with "/delsource": what
// the run follows and merges, what it tells and passes over, and who may read
// the result. Beside each row's files lies SYS-A/20190524.log (644) at 01:00.
TEST(SharedFolderEndToEndTest, WhatAWriterLeavesInTheTree) {
  if (geteuid() != 0) GTEST_SKIP() << "only root may make links of another account";
  struct Row {
    const char* name;
    // Makes the row's files below `root`, the base folder being root/base;
    // false when the row cannot be made here.
    std::function<bool(const std::string& root)> make;
    int status;
    std::size_t searched;           // "-> Search files..." lines
    std::vector<std::string> told;  // links not followed, below root
    // Sources merged but not the run's to delete, below root, and why.
    std::vector<std::pair<std::string, std::string>> kept;
    std::vector<std::string> merged;  // the result's entries after SYS-A's, "system TAB line"
    mode_t mode;                      // of out.txt and out.bak under the umask, owned by root
  };
  const auto privateLog = [](const std::string& root) {
    MakeFolders(root + "/private");
    chmod((root + "/private").c_str(), 0700);
    WriteFile(root + "/private/p.log", LineAt(2, "private"));
    chmod((root + "/private/p.log").c_str(), 0600);
  };
  std::vector<std::string> mounted;
  const std::vector<Row> rows = {
      {"link to a private log, in the writer's own folder",
       [&](const std::string& root) {
         privateLog(root);
         MakeFolders(root + "/base/W");
         chown((root + "/base/W").c_str(), kWriter, kWriter);
         return symlink((root + "/private/p.log").c_str(), (root + "/base/W/20190524.log").c_str()) == 0 &&
                lchown((root + "/base/W/20190524.log").c_str(), kWriter, kWriter) == 0;
       },
       0,
       3,
       {},
       {{"base/W/20190524.log", "file is a link"}},
       {"W\t" + LineAt(2, "private")},
       0600},
      {"link to an open log, in the writer's own folder",
       [](const std::string& root) {
         WriteFile(root + "/open/o.log", LineAt(2, "open"));
         MakeFolders(root + "/base/W");
         chown((root + "/base/W").c_str(), kWriter, kWriter);
         return symlink("../../open/o.log", (root + "/base/W/20190524.log").c_str()) == 0 &&
                lchown((root + "/base/W/20190524.log").c_str(), kWriter, kWriter) == 0;
       },
       0,
       3,
       {},
       {{"base/W/20190524.log", "file is a link"}},
       {"W\t" + LineAt(2, "open")},
       0644},
      {"link to a private log, in a folder of root's",
       [&](const std::string& root) {
         privateLog(root);
         MakeFolders(root + "/base/R");
         return symlink((root + "/private/p.log").c_str(), (root + "/base/R/20190524.log").c_str()) == 0 &&
                lchown((root + "/base/R/20190524.log").c_str(), kWriter, kWriter) == 0;
       },
       ExitStatus(-5),
       3,
       {"base/R/20190524.log"},
       {},
       {},
       0644},
      {"private 700 folder holding a 644 log",
       [](const std::string& root) {
         WriteFile(root + "/base/P/20190524.log", LineAt(2, "p"));
         return chmod((root + "/base/P").c_str(), 0700) == 0;
       },
       0,
       3,
       {},
       {},
       {"P\t" + LineAt(2, "p")},
       0600},
      {"folder link to a private folder",
       [](const std::string& root) {
         WriteFile(root + "/private/SYS-P/20190524.log", LineAt(2, "p"));
         chmod((root + "/private").c_str(), 0700);
         MakeFolders(root + "/base");
         return symlink((root + "/private/SYS-P").c_str(), (root + "/base/L").c_str()) == 0;
       },
       0,
       3,
       {},
       {{"base/L/20190524.log", "not below the base folder"}},
       {"L\t" + LineAt(2, "p")},
       0600},
      {"folder link of another account",
       [](const std::string& root) {
         WriteFile(root + "/elsewhere/SYS-E/20190524.log", LineAt(2, "e"));
         MakeFolders(root + "/base");
         return symlink((root + "/elsewhere/SYS-E").c_str(), (root + "/base/E").c_str()) == 0 &&
                lchown((root + "/base/E").c_str(), kWriter, kWriter) == 0;
       },
       ExitStatus(-5),
       2,
       {"base/E"},
       {},
       {},
       0644},
      // Each folder is listed once: 2^30 paths lead to the last one.
      {"chain of 30 folders, each with two links to the next",
       [](const std::string& root) {
         for (int i = 0; i <= 30; ++i) {
           char name[8];
           char next[16];
           std::snprintf(name, sizeof name, "F%02d", i);
           std::snprintf(next, sizeof next, "../F%02d", i + 1);
           const std::string folder = root + "/base/" + name;
           MakeFolders(folder);
           if (i == 30) {
             WriteFile(folder + "/20190524.log", LineAt(2, "deep"));
           } else if (symlink(next, (folder + "/a").c_str()) != 0 || symlink(next, (folder + "/b").c_str()) != 0) {
             return false;
           }
         }
         return true;
       },
       0,
       33,
       {},
       {},
       {"a\t" + LineAt(2, "deep")},
       0644},
      // Root's "/" cannot be linked here (it holds other runs' logs): a root
      // of its own, with the kernel's file systems and a tmpfs mounted in it
      // and a link back to itself, stands in for it.
      {"link to a root folder",
       [&](const std::string& root) {
         const std::string top = root + "/top";
         WriteFile(top + "/var/log/SYS-R/20190524.log", LineAt(2, "r"));
         if (symlink(top.c_str(), (top + "/self").c_str()) != 0) return false;
         if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
           return false;
         }
         for (const char* type : {"tmpfs", "proc", "sysfs", "cgroup2", "devpts", "debugfs", "tracefs"}) {
           const std::string at = top + "/" + type;
           MakeFolders(at);
           // Kernels and containers differ in what may be mounted; each that is stays unlisted.
           if (mount(type, at.c_str(), type, 0, nullptr) == 0) {
             mounted.push_back(at);
           } else if (std::strcmp(type, "tmpfs") == 0 || std::strcmp(type, "proc") == 0 ||
                      std::strcmp(type, "sysfs") == 0) {
             return false;
           } else {
             rmdir(at.c_str());
           }
         }
         WriteFile(top + "/tmpfs/SYS-T/20190524.log", LineAt(3, "t"));
         MakeFolders(root + "/base");
         return symlink(top.c_str(), (root + "/base/ROOT").c_str()) == 0;
       },
       0,
       8,
       {},
       {{"base/ROOT/tmpfs/SYS-T/20190524.log", "not below the base folder"},
        {"base/ROOT/var/log/SYS-R/20190524.log", "not below the base folder"}},
       {"SYS-R\t" + LineAt(2, "r"), "SYS-T\t" + LineAt(3, "t")},
       0644},
  };
  const std::string searchLine = "-> Search files...\n";
  const mode_t usual = 0666 & ~CurrentUmask();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TempDir dir;
    chmod(dir.root.c_str(), 0755);
    const std::string base = dir.Path("base");
    WriteFile(base + "/SYS-A/20190524.log", LineAt(1, "a"));
    if (!row.make(dir.root)) {
      for (const std::string& at : mounted) umount2(at.c_str(), MNT_DETACH);
      GTEST_SKIP() << "cannot make the row \"" << row.name << "\" here: " << std::strerror(errno);
    }

    const ProcessResult r = RunVintrelBinary({base, "0", "20190524", "out.txt", "/delsource"});
    for (const std::string& at : mounted) umount2(at.c_str(), MNT_DETACH);
    mounted.clear();

    EXPECT_EQ(r.status, row.status);
    std::string err;
    for (const std::string& link : row.told) err += dir.root + "/" + link + " : link of another account\n";
    for (const auto& [kept, why] : row.kept) err += dir.root + "/" + kept + " : " + why + "\n";
    EXPECT_EQ(r.err, err);
    std::string out;
    for (std::size_t i = 0; i < row.searched; ++i) out += searchLine;
    out += "-> Merge files...\n-> Skip duplicate lines...\n  -> Read file...\n  -> Write file...\n";
    for (const auto& [kept, why] : row.kept) out += "Deleting of " + dir.root + "/" + kept + " failed!\n";
    if (row.status != 0) out += "Not every logfile could be merged!\nError: -5\n";
    EXPECT_EQ(r.out, out);
    std::string result = kReducedHeading + Entry("SYS-A", LineAt(1, "a"));
    for (const std::string& entry : row.merged) result += entry;
    EXPECT_EQ(ReadFile(base + "/out.txt"), result);
    EXPECT_FALSE(FileExists(base + "/SYS-A/20190524.log"));
    for (const char* name : {"out.txt", "out.bak"}) {
      EXPECT_EQ(OwnerOf(base + "/" + name), 0u) << name;
      EXPECT_EQ(ModeOf(base + "/" + name), usual & row.mode) << name;
    }
  }
}

// Between the search and the merge the writer puts a link to a private log
// in the place of a log it may write: the merge follows no more links than
// the search would.
TEST(SharedFolderEndToEndTest, LogSwappedForALinkOfAnotherAccountIsNotFollowed) {
  if (geteuid() != 0) GTEST_SKIP() << "only root may make links of another account";
  TempDir dir;
  const std::string base = dir.Path("base");
  WriteFile(base + "/SYS-A/20190524.log", kLineA);
  WriteFile(base + "/SYS-B/20190524.log", kLineB);
  WriteFile(dir.Path("private/p.log"), LineAt(12, "private"));
  chmod(dir.Path("private").c_str(), 0700);

  StartOptions options;
  options.pause_stream = 1;
  options.pause_after = "-> Search files...\n-> Search files...\n-> Search files...\n";
  ProgramRun run;
  std::string reason;
  ASSERT_TRUE(StartVintrel(run, {base, "0", "20190524", "out.txt", "/delsource"}, options, reason)) << reason;
  ASSERT_TRUE(WaitForPause(run));
  const std::string swapped = base + "/SYS-B/20190524.log";
  ASSERT_EQ(unlink(swapped.c_str()), 0);
  ASSERT_EQ(symlink(dir.Path("private/p.log").c_str(), swapped.c_str()), 0);
  ASSERT_EQ(lchown(swapped.c_str(), kWriter, kWriter), 0);
  const ProcessResult r = FinishRun(run);

  EXPECT_EQ(r.status, ExitStatus(-5));
  EXPECT_EQ(r.err, swapped + " : link of another account\n" + swapped + " : kept, it could not be read\n");
  EXPECT_NE(r.out.find("Deleting of " + swapped + " failed!\n"), std::string::npos) << r.out;
  EXPECT_EQ(ReadFile(base + "/out.txt"), kReducedHeading + Entry("SYS-A", kLineA));
  EXPECT_EQ(ReadFile(dir.Path("private/p.log")), LineAt(12, "private"));
}

}  // namespace
}  // namespace vintrel::test
