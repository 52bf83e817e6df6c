// Runs the built program against faults and hostile trees. Each test compares
// the whole tree before and after: whatever happens, nothing may be lost.
#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "support/fault_support.h"
#include "support/test_support.h"

namespace vintrel::test {
namespace {

constexpr char kSearchLine[] = "-> Search files...\n";

/// One source log: where it lies below the base folder, the system name the
/// merge gives it, and its entries (second of the day, text after the time).
struct Log {
  std::string path;
  std::string system;
  std::vector<std::pair<int, std::string>> entries;
};

std::string SourceLine(const std::pair<int, std::string>& entry) {
  char clock[32];
  std::snprintf(clock, sizeof clock, "24.05.2019\t%02d:%02d:%02d,000\t", entry.first / 3600, entry.first / 60 % 60,
                entry.first % 60);
  return clock + entry.second;
}

std::string SourceBytes(const Log& log) {
  std::string bytes;
  for (const auto& entry : log.entries) bytes += SourceLine(entry) + "\r\n";
  return bytes;
}

/// The merged file of `logs` (in source list order); every source is in time
/// order.
std::string Merged(const std::vector<Log>& logs) {
  struct Item {
    int second;
    std::size_t source;
    std::size_t line;
  };
  std::vector<Item> items;
  for (std::size_t s = 0; s < logs.size(); ++s) {
    for (std::size_t l = 0; l < logs[s].entries.size(); ++l) items.push_back({logs[s].entries[l].first, s, l});
  }
  std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.second < b.second; });
  std::string merged = kHeading;
  for (const Item& item : items) {
    merged += logs[item.source].system + "\t" + SourceLine(logs[item.source].entries[item.line]) + "\r\n";
  }
  return merged;
}

bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

/// The merged file rewritten: lines trimmed, blank ones as " ", each text once.
std::string Reduced(const std::string& merged) {
  std::set<std::string> seen;
  std::string reduced;
  std::size_t start = 0;
  while (start < merged.size()) {
    std::size_t lf = merged.find('\n', start);
    if (lf == std::string::npos) lf = merged.size();
    std::string line = merged.substr(start, lf - start);
    start = lf + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::size_t b = 0;
    std::size_t e = line.size();
    while (b < e && IsBlank(line[b])) ++b;
    while (e > b && IsBlank(line[e - 1])) --e;
    line = b == e ? " " : line.substr(b, e - b);
    if (!seen.insert(line).second) continue;
    reduced += line + "\r\n";
  }
  return reduced;
}

std::string Repeat(const std::string& text, std::size_t n) {
  std::string all;
  for (std::size_t i = 0; i < n; ++i) all += text;
  return all;
}

void WriteLogs(const std::string& base, const std::vector<Log>& logs) {
  for (const Log& log : logs) WriteFile(base + "/" + log.path, SourceBytes(log));
}

/// A day of two systems with repeated and padded entries, and one log of the
/// day before.
std::vector<Log> TwoSystems(int entries_each = 150) {
  Log a{"SYS-A/20190524.log", "SYS-A", {}};
  Log b{"SYS-B/20190524.log", "SYS-B", {}};
  for (int i = 0; i < entries_each; ++i) {
    a.entries.push_back({2 * i, "0\tConveyor " + std::to_string(i) + " running\tOK \t"});
    if (i % 10 == 0) a.entries.push_back({2 * i, "0\tConveyor " + std::to_string(i) + " running\tOK \t"});
    b.entries.push_back({2 * i + 1, "3\tPump " + std::to_string(i) + " started\tOK\t"});
  }
  return {a, b};
}

void WriteOtherDay(const std::string& base) {
  WriteFile(base + "/SYS-A/20190523.log", "23.05.2019\t10:00:00,0\told\r\n");
}

/// `snapshot` with the files of `logs` gone.
TreeSnapshot Without(TreeSnapshot snapshot, const std::vector<Log>& logs) {
  for (const Log& log : logs) snapshot.erase(log.path);
  return snapshot;
}

/// A run with "/delsource" that did the whole job: no message, the sources
/// gone, the merged file as the backup, the reduced file as the output, and
/// nothing else changed.
void ExpectWholeRun(const ProcessResult& r, const TreeSnapshot& before, const TreeSnapshot& after,
                    const std::vector<Log>& logs) {
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  TreeSnapshot expected = Without(before, logs);
  expected["out.bak"] = Merged(logs);
  expected["out.txt"] = Reduced(Merged(logs));
  EXPECT_EQ(TreeDiff(after, expected), "");
}

void IgnoreFileSizeSignal() { signal(SIGXFSZ, SIG_IGN); }

// ---------------------------------------------------------------------------
// Write errors

TEST(HostileEndToEndTest, FileSizeLimitWhileWritingLosesNothing) {
  struct Row {
    const char* name;
    bool while_merging;  // else set once the merge is done
  };
  constexpr rlim_t kLimit = 4096;
  for (const Row row : {Row{"merge", true}, Row{"after the merge", false}}) {
    SCOPED_TRACE(row.name);
    TempDir dir;
    const std::string base = dir.Path("base");
    const std::vector<Log> logs = TwoSystems();
    WriteLogs(base, logs);
    WriteOtherDay(base);
    WriteFile(base + "/out.bak", "earlier backup\r\n");
    const std::string merged = Merged(logs);
    const std::string reduced = Reduced(merged);
    ASSERT_GT(reduced.size(), kLimit);
    const TreeSnapshot before = SnapshotTree(base);

    StartOptions options;
    if (row.while_merging) {
      options.setup = [] {
        IgnoreFileSizeSignal();
        const rlimit limit{kLimit, kLimit};
        setrlimit(RLIMIT_FSIZE, &limit);
      };
    } else {
      options.setup = IgnoreFileSizeSignal;
      options.pause_stream = 1;
      options.pause_after = Repeat(kSearchLine, 3) + "-> Merge files...\n";
    }
    ProgramRun run;
    std::string reason;
    ASSERT_TRUE(StartVintrel(run, {base, "0", "20190524", "out.txt", "/delsource"}, options, reason)) << reason;
    if (!row.while_merging) {
      // The limit must come after the last byte of the merged file and of the
      // reduced file the scan writes beside it during the merge (where the
      // build does), and before the duplicate removal puts them in place. The
      // run stands still writing the line after the merge ("-> Skip duplicate
      // lines..."): by then it has closed the merged file and waited for the
      // scan thread to end, so both files are whole. From here on only the
      // removal's own writing, where the build has it write the reduced file,
      // may meet the limit.
      ASSERT_TRUE(WaitForPause(run));
      const rlimit limit{kLimit, kLimit};
      ASSERT_EQ(prlimit(run.pid, RLIMIT_FSIZE, &limit, nullptr), 0) << std::strerror(errno);
    }
    const ProcessResult r = FinishRun(run);
    const TreeSnapshot after = SnapshotTree(base);

    TreeSnapshot expected = before;
    if (row.while_merging) {
      EXPECT_EQ(r.err, "Error while writing " + base + "/out.txt : " + std::strerror(EFBIG) + "\n");
      EXPECT_EQ(r.status, 253);
      EXPECT_EQ(r.out, Repeat(kSearchLine, 3) +
                           "-> Merge files...\nFilemerge "
                           "error!\nError: -3\n");
      // No source goes, the earlier backup stays as it was, and no output is
      // made from a merged file that is not whole.
    } else if (kWritesUnnamedFiles) {
      // Nothing was left to write: the duplicate removal only named the files.
      EXPECT_EQ(r.err, "");
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(r.out, Repeat(kSearchLine, 3) +
                           "-> Merge files...\n-> Skip duplicate lines...\n  "
                           "-> Read file...\n  -> Write file...\n");
      expected = Without(expected, logs);
      expected["out.bak"] = merged;
      expected["out.txt"] = reduced;
    } else {
      // The removal writes the reduced file itself and meets the limit; the
      // merged file is whole as the backup, so the sources may go.
      EXPECT_EQ(r.err, "Error while writing " + base + "/out.txt : " + std::strerror(EFBIG) + "\n");
      EXPECT_EQ(r.status, 252);
      EXPECT_EQ(r.out, Repeat(kSearchLine, 3) +
                           "-> Merge files...\n-> Skip duplicate lines...\n  "
                           "-> Read file...\n  -> Write file...\n"
                           "Error while skipping duplicate lines!\nError: -4\n");
      // A reduced file that is not whole is never put in place.
      expected = Without(expected, logs);
      expected["out.bak"] = merged;
    }
    EXPECT_EQ(TreeDiff(after, expected), "");
  }
}

// A tmpfs of a few pages as the folder of the output: the device runs full.
TEST(HostileEndToEndTest, FullDeviceWhileWritingLosesNothing) {
  if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    GTEST_SKIP() << "needs a private mount namespace for a small tmpfs: " << std::strerror(errno);
  }
  const long page = sysconf(_SC_PAGESIZE);
  auto pages = [&](std::size_t size) { return (static_cast<long>(size) + page - 1) / page; };
  struct Row {
    const char* name;
    bool while_merging;                  // else the merged file fits and the reduced one beside it does not
    int entries_each;                    // the larger files take several buffers each
    const char* memory_limit = nullptr;  // past it, scratch files beside the output
  };
  const Row rows[] = {
      {"merge", true, 300},
      {"reduced file", false, 300},
      {"reduced file of several buffers", false, 8000},
      {"scratch files past the memory limit", false, 8000, "4K"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const bool while_merging = row.while_merging;
    TempDir dir;
    const std::string base = dir.Path("base");
    const std::vector<Log> logs = TwoSystems(row.entries_each);
    WriteLogs(base, logs);
    const std::string merged = Merged(logs);
    const std::string reduced = Reduced(merged);
    ASSERT_GE(pages(reduced.size()), 3);
    // Merging: not even the merged file fits. Reducing: the merged file fits,
    // the reduced one beside it does not.
    // Past the memory limit, the merged file and the first buffer of the
    // reduced one fit, the scratch files do not.
    const long size = while_merging                 ? 1
                      : row.memory_limit != nullptr ? pages(merged.size()) + 16
                                                    : pages(merged.size()) + 1;
    const std::string spool = base + "/spool";
    MakeFolders(spool);
    const std::string options = "size=" + std::to_string(size * page);
    if (mount("tmpfs", spool.c_str(), "tmpfs", 0, options.c_str()) != 0) {
      GTEST_SKIP() << "cannot mount a tmpfs: " << std::strerror(errno);
    }
    const TreeSnapshot before = SnapshotTree(base);
    std::vector<std::string> env;
    if (row.memory_limit != nullptr) env.push_back(std::string("VINTREL_MEMORY_LIMIT=") + row.memory_limit);
    const ProcessResult r = RunVintrelBinary({base, "0", "20190524", "spool/out.txt", "/delsource"}, env);
    const TreeSnapshot after = SnapshotTree(base);
    umount2(spool.c_str(), MNT_DETACH);

    EXPECT_EQ(r.err, "Error while writing " + base + "/spool/out.txt : " + std::strerror(ENOSPC) + "\n");
    // A file that could not be written whole is never put in place, and no
    // file is left beside the output.
    TreeSnapshot expected = before;
    if (while_merging) {
      EXPECT_EQ(r.status, 253);
    } else {
      EXPECT_EQ(r.status, 252);
      expected = Without(expected, logs);
      expected["spool/out.bak"] = merged;
    }
    EXPECT_EQ(TreeDiff(after, expected), "");
  }
}

// ---------------------------------------------------------------------------
// Sources that cannot be read

TEST(HostileEndToEndTest, SourceLostBetweenSearchAndMergeIsNeverDeleted) {
  struct Row {
    const char* name;
    const char* description;
  };
  const Row rows[] = {
      {"vanished", "file not found"},
      {"replaced by a folder", "not a file"},
      {"replaced by a pipe", "not a file"},
      {"held by its writer", "file is in use"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TempDir dir;
    const std::string base = dir.Path("base");
    const std::vector<Log> logs = TwoSystems(20);
    WriteLogs(base, logs);
    const std::string lost = base + "/" + logs[1].path;
    const TreeSnapshot before = SnapshotTree(base);

    StartOptions options;
    options.pause_stream = 1;
    options.pause_after = Repeat(kSearchLine, 3);  // the search is done, the merge not begun
    ProgramRun run;
    std::string reason;
    ASSERT_TRUE(StartVintrel(run, {base, "0", "20190524", "out.txt", "/delsource"}, options, reason)) << reason;
    ASSERT_TRUE(WaitForPause(run));
    TreeSnapshot expected = before;
    int writer = -1;
    const std::string name = row.name;
    if (name == "held by its writer") {
      writer = open(lost.c_str(), O_RDONLY);
      ASSERT_EQ(flock(writer, LOCK_EX), 0);
    } else {
      ASSERT_EQ(unlink(lost.c_str()), 0);
      expected.erase(logs[1].path);
      if (name == "replaced by a folder") {
        MakeFolders(lost);
        expected[logs[1].path + "/"] = "<folder>";
      } else if (name == "replaced by a pipe") {
        ASSERT_EQ(mkfifo(lost.c_str(), 0644), 0);
        expected[logs[1].path] = "<other>";
      }
    }
    const ProcessResult r = FinishRun(run);
    if (writer >= 0) close(writer);
    const TreeSnapshot after = SnapshotTree(base);

    EXPECT_EQ(r.status, ExitStatus(-5));
    EXPECT_EQ(r.err, lost + " : " + row.description + "\n" + lost + " : kept, it could not be read\n");
    EXPECT_NE(r.out.find("Deleting of " + lost + " failed!\n"), std::string::npos) << r.out;
    expected.erase(logs[0].path);
    expected["out.bak"] = Merged({logs[0]});
    expected["out.txt"] = Reduced(Merged({logs[0]}));
    EXPECT_EQ(TreeDiff(after, expected), "");
  }
}

constexpr uid_t kNobody = 65534;

// Root reads every file and ignores limits on processes: such runs go as
// "nobody" instead. False when that user cannot run the program.
bool CanRunAsNobody() {
  const pid_t probe = fork();
  if (probe == 0) {
    _exit(setgroups(0, nullptr) == 0 && setgid(kNobody) == 0 && setuid(kNobody) == 0 &&
                  access(VintrelBinary().c_str(), X_OK) == 0
              ? 0
              : 1);
  }
  int status = 0;
  waitpid(probe, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BecomeNobody() {
  if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(126);
}

TEST(HostileEndToEndTest, UnreadableSourceIsNeverDeleted) {
  const bool root = geteuid() == 0;
  if (root && !CanRunAsNobody()) {
    GTEST_SKIP() << "running as root and cannot run the program as an unprivileged user";
  }
  TempDir dir;
  const std::string base = dir.Path("base");
  std::vector<Log> logs = TwoSystems(20);
  logs.push_back({"SYS-C/20190524.log", "SYS-C", {{5, "hidden"}}});
  WriteLogs(base, logs);
  const TreeSnapshot before = SnapshotTree(base);
  for (const char* folder : {"", "/base", "/base/SYS-A", "/base/SYS-B"}) chmod((dir.root + folder).c_str(), 0777);
  const std::string unreadable = base + "/" + logs[1].path;
  chmod(unreadable.c_str(), 0);
  chmod((base + "/SYS-C").c_str(), 0);  // a folder that cannot be listed

  StartOptions options;
  if (root) options.setup = BecomeNobody;
  ProgramRun run;
  std::string reason;
  ASSERT_TRUE(StartVintrel(run, {base, "0", "20190524", "out.txt", "/delsource"}, options, reason)) << reason;
  const ProcessResult r = FinishRun(run);
  chmod(unreadable.c_str(), 0644);
  chmod((base + "/SYS-C").c_str(), 0755);
  const TreeSnapshot after = SnapshotTree(base);

  EXPECT_EQ(r.status, ExitStatus(-5));
  EXPECT_EQ(r.err, base + "/SYS-C : access denied\n" + unreadable + " : access denied\n" + unreadable +
                       " : kept, it could not be read\n");
  EXPECT_NE(r.out.find("Deleting of " + unreadable + " failed!\n"), std::string::npos) << r.out;
  TreeSnapshot expected = before;
  expected.erase(logs[0].path);
  expected["out.bak"] = Merged({logs[0]});
  expected["out.txt"] = Reduced(Merged({logs[0]}));
  EXPECT_EQ(TreeDiff(after, expected), "");
}

// Where no thread can be started (a limit on processes, as in a container),
// the run writes and removes the repeats itself and loses nothing.
TEST(HostileEndToEndTest, NoThreadsToBeHadStillDoesTheWholeRun) {
  const bool root = geteuid() == 0;
  if (root && !CanRunAsNobody()) {
    GTEST_SKIP() << "running as root and cannot run the program as an unprivileged user";
  }
  TempDir dir;
  const std::string base = dir.Path("base");
  const std::vector<Log> logs = TwoSystems(8000);  // files of several buffers
  WriteLogs(base, logs);
  const std::string merged = Merged(logs);
  ASSERT_GT(merged.size(), std::size_t{512} << 10);
  const TreeSnapshot before = SnapshotTree(base);
  for (const char* folder : {"", "/base", "/base/SYS-A", "/base/SYS-B"}) chmod((dir.root + folder).c_str(), 0777);

  StartOptions options;
  // The leak checker of a sanitizer build needs a thread of its own at exit.
  options.env = {"LSAN_OPTIONS=detect_leaks=0"};
  options.setup = [root] {
    if (root) BecomeNobody();
    // The program itself is the one process this user may have.
    const rlimit limit{1, 1};
    if (setrlimit(RLIMIT_NPROC, &limit) != 0) _exit(125);
  };
  ProgramRun run;
  std::string reason;
  ASSERT_TRUE(StartVintrel(run, {base, "0", "20190524", "out.txt", "/delsource"}, options, reason)) << reason;
  const ProcessResult r = FinishRun(run);
  const TreeSnapshot after = SnapshotTree(base);

  ExpectWholeRun(r, before, after, logs);
}

// ---------------------------------------------------------------------------
// Hostile trees

std::vector<Log> ManySources(int count) {
  std::vector<Log> logs;
  for (int i = 0; i < count; ++i) {
    char system[16];
    std::snprintf(system, sizeof system, "S%04d", i);
    logs.push_back({std::string("20190524 - ") + system + ".log", system, {{i, "1\tEvent\tOK"}}});
  }
  return logs;
}

constexpr int kManySources = 3000;

TEST(HostileEndToEndTest, ThousandsOfSourcesPastTheSoftOpenFileLimit) {
  rlimit limit{};
  getrlimit(RLIMIT_NOFILE, &limit);
  if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < kManySources + 64) {
    GTEST_SKIP() << "the hard open-file limit (" << limit.rlim_max << ") is below " << kManySources;
  }
  TempDir dir;
  const std::string base = dir.Path("base");
  const std::vector<Log> logs = ManySources(kManySources);
  WriteLogs(base, logs);
  const TreeSnapshot before = SnapshotTree(base);
  StartOptions options;
  options.setup = [] {
    rlimit soft{};
    getrlimit(RLIMIT_NOFILE, &soft);
    soft.rlim_cur = 1024;
    setrlimit(RLIMIT_NOFILE, &soft);
  };
  ProgramRun run;
  std::string reason;
  ASSERT_TRUE(StartVintrel(run, {base, "1", "20190524", "out.txt", "/delsource"}, options, reason)) << reason;
  const ProcessResult r = FinishRun(run);
  const TreeSnapshot after = SnapshotTree(base);
  ExpectWholeRun(r, before, after, logs);
}

TEST(HostileEndToEndTest, SourcesBeyondTheHardOpenFileLimitAreKept) {
  TempDir dir;
  const std::string base = dir.Path("base");
  const std::vector<Log> logs = ManySources(kManySources);
  WriteLogs(base, logs);
  const TreeSnapshot before = SnapshotTree(base);
  StartOptions options;
  options.setup = [] {
    const rlimit hard{1024, 1024};
    setrlimit(RLIMIT_NOFILE, &hard);
  };
  ProgramRun run;
  std::string reason;
  ASSERT_TRUE(StartVintrel(run, {base, "1", "20190524", "out.txt", "/delsource"}, options, reason)) << reason;
  const ProcessResult r = FinishRun(run);
  const TreeSnapshot after = SnapshotTree(base);
  EXPECT_EQ(r.status, ExitStatus(-5));

  // Every source is either merged and gone, or reported and kept whole.
  std::vector<Log> merged;
  TreeSnapshot expected = before;
  for (const Log& log : logs) {
    const std::string path = base + "/" + log.path;
    if (r.err.find(path + " : " + std::strerror(EMFILE) + "\n") == std::string::npos) {
      merged.push_back(log);
      expected.erase(log.path);
    } else {
      EXPECT_NE(r.out.find("Deleting of " + path + " failed!\n"), std::string::npos) << path;
    }
  }
  EXPECT_GT(merged.size(), 900u);
  EXPECT_LT(merged.size(), logs.size());
  expected["out.bak"] = Merged(merged);
  expected["out.txt"] = Reduced(Merged(merged));
  EXPECT_EQ(TreeDiff(after, expected), "");
}

// Logs at the top, just within the system's path limit, just past it and
// past twice the limit: each is found, merged and deleted, the result no more
// open than the deepest log.
TEST(HostileEndToEndTest, TreeDeeperThanThePathLimit) {
  TempDir dir;
  chmod(dir.root.c_str(), 0755);
  const std::size_t limit = static_cast<std::size_t>(pathconf("/", _PC_PATH_MAX)) - 1;
  const std::string log_name = "20190524.log";
  const std::string name = "d.d";  // four bytes a level: past twice the limit in few enough for the test's walks
  // The base folder's name makes the path of a log one level below the
  // deepest within the limit exactly one byte too long.
  std::string base = dir.Path("base");
  while ((limit + 1 - base.size() - 1 - log_name.size()) % (name.size() + 1) != 0) base += "x";
  MakeFolders(base);
  const int within = static_cast<int>((limit - base.size() - 1 - log_name.size()) / (name.size() + 1));
  const int depth = 2 * within + 50;
  std::vector<std::pair<int, Log>> placed = {
      {1, {"", name, {{1, "1\ttop\tOK"}}}},
      {within, {"", name, {{2, "1\tjust within\tOK"}}}},
      {within + 1, {"", name, {{3, "1\tjust past\tOK"}}}},
      {depth, {"", name, {{4, "1\tpast twice the limit\tOK"}}}},
  };
  std::string relative;
  MakeDeepFolders(base, name, depth, [&](int fd, int level) {
    relative += name + "/";
    for (auto& [at, log] : placed) {
      if (at != level) continue;
      log.path = relative + log_name;
      WriteFileAt(fd, log_name, SourceBytes(log));
      if (level == depth) fchmodat(fd, log_name.c_str(), 0600, 0);
    }
  });
  const TreeSnapshot before = SnapshotTree(base);
  const ProcessResult r = RunVintrelBinary({base, "0", "20190524", "out.txt", "/delsource"});
  const TreeSnapshot after = SnapshotTree(base);

  ASSERT_EQ((base + "/" + placed[2].second.path).size(), limit + 1);
  ASSERT_GT((base + "/" + placed[3].second.path).size(), 2 * (limit + 1));
  std::vector<Log> logs;
  for (const auto& [at, log] : placed) logs.push_back(log);
  ExpectWholeRun(r, before, after, logs);
  EXPECT_EQ(r.out.find(Repeat(kSearchLine, depth + 1) + "-> Merge files...\n"), 0u);
  struct stat st;
  ASSERT_EQ(stat((base + "/out.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  if (!::testing::Test::HasFailure()) RemoveTree(base + "/" + name);
}

TEST(HostileEndToEndTest, LinkLoopsAndTmpRemoteFolders) {
  TempDir dir;
  // The base folder's own name is no reason to skip it.
  const std::string base = dir.Path("~TmpRemote");
  const std::vector<Log> merged = {
      {"SYS-A/20190524.log", "SYS-A", {{1, "a"}}},
      {"SYS-B/x/20190524.log", "x", {{2, "b"}}},
      {"~TmpRemote2/20190524.log", "~TmpRemote2", {{3, "c"}}},
      {"~tmpremote/20190524.log", "~tmpremote", {{4, "d"}}},
  };
  const std::vector<Log> skipped = {
      {"~TmpRemote/20190524.log", "", {{5, "e"}}},
      {"SYS-A/~TmpRemote/20190524.log", "", {{6, "f"}}},
      {"SYS-B/x/~TmpRemote/y/20190524.log", "", {{7, "g"}}},
  };
  WriteLogs(base, merged);
  WriteLogs(base, skipped);
  ASSERT_EQ(symlink("..", (base + "/SYS-A/up").c_str()), 0);
  ASSERT_EQ(symlink("../..", (base + "/SYS-B/x/top").c_str()), 0);
  MakeFolders(base + "/SYS-C");
  ASSERT_EQ(symlink("20190524.log", (base + "/SYS-C/20190524.log").c_str()),
            0);  // loops on itself
  const TreeSnapshot before = SnapshotTree(base);
  const ProcessResult r = RunVintrelBinary({base, "0", "20190524", "out.txt", "/delsource"});
  const TreeSnapshot after = SnapshotTree(base);

  const std::string loop = base + "/SYS-C/20190524.log";
  EXPECT_EQ(r.status, ExitStatus(-5));
  EXPECT_EQ(r.err, loop + " : " + std::strerror(ELOOP) + "\n" + loop + " : kept, it could not be read\n");
  EXPECT_NE(r.out.find("Deleting of " + loop + " failed!\n"), std::string::npos);
  TreeSnapshot expected = Without(before, merged);
  expected["out.bak"] = Merged(merged);
  expected["out.txt"] = Reduced(Merged(merged));
  EXPECT_EQ(TreeDiff(after, expected), "");
}

// ---------------------------------------------------------------------------
// Hostile bytes

TEST(HostileEndToEndTest, AnyBytesAreMergedExactly) {
  const std::string nul(1, '\0');
  const std::vector<Log> logs = {
      {"SYS-CR/20190524.log", "SYS-CR", {}},
      {"SYS-NUL/20190524.log", "SYS-NUL", {{1, "A" + nul + "B\t" + nul}, {2, "lone\rCR\r\r"}, {3, nul + nul + nul}}},
      {"SYS-U8/20190524.log",
       "SYS-U8",
       {{1, "\xff\xfe\tbad lead bytes"},
        {2, "\xc3\x28\tbad trail \xe2\x82 \t"},
        {3, "\xed\xa0\x80\tsurrogate\t\xc0\xaf overlong"},
        {4, "cut at the end \xe2\x82"}}},
  };
  for (const char* locale : {"LC_ALL=C", "LC_ALL=C.UTF-8"}) {
    SCOPED_TRACE(locale);
    TempDir dir;
    const std::string base = dir.Path("base");
    WriteLogs(base, logs);
    // A file of nothing but CR bytes holds no line end and no entry.
    WriteFile(base + "/SYS-CR/20190524.log", std::string(5000, '\r'));
    WriteFile(base + "/SYS-NUL/20190524.log", ReadFile(base + "/SYS-NUL/20190524.log") + Repeat(nul, 100) + "\r\n");
    const TreeSnapshot before = SnapshotTree(base);
    const ProcessResult r = RunVintrelBinary({base, "0", "20190524", "out.txt", "/delsource"}, {locale});
    const TreeSnapshot after = SnapshotTree(base);
    // The line of NUL bytes after its entries is in no result: that log stays.
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(
        r.err,
        base + "/SYS-NUL/20190524.log : kept, 1 line after its first entry is no entry and is not in the result\n");
    TreeSnapshot expected = Without(before, logs);
    expected["SYS-NUL/20190524.log"] = before.at("SYS-NUL/20190524.log");
    expected["out.bak"] = Merged(logs);
    expected["out.txt"] = Reduced(Merged(logs));
    EXPECT_EQ(TreeDiff(after, expected), "");
  }
}

TEST(HostileEndToEndTest, NamesThatHideWhereALineBegins) {
  // One line behind a name with TABs reads the same as another behind a
  // plain name, though their time stamps differ: it is still a repeat.
  const std::vector<Log> logs = {
      {"20190524 - A.log", "A", {{36001, "24.05.2019\t10:00:00,000\tx"}}},
      {"20190524 - A\t24.05.2019\t10:00:01,000.log", "A\t24.05.2019\t10:00:01,000", {{36000, "x"}, {36002, "y"}}},
  };
  TempDir dir;
  const std::string base = dir.Path("base");
  WriteLogs(base, logs);
  const TreeSnapshot before = SnapshotTree(base);
  const ProcessResult r = RunVintrelBinary({base, "1", "20190524", "out.txt", "/delsource"});
  ExpectWholeRun(r, before, SnapshotTree(base), logs);
  const std::string reduced = ReadFile(base + "/out.txt");
  EXPECT_EQ(std::count(reduced.begin(), reduced.end(), '\n'), 5);
}

TEST(HostileEndToEndTest, LineOfHundredsOfMegabytes) {
#if defined(__SANITIZE_ADDRESS__)
  constexpr std::size_t kSize = std::size_t{64} << 20;
#else
  constexpr std::size_t kSize = std::size_t{160} << 20;
#endif
  TempDir dir;
  const std::string base = dir.Path("base");
  const Log small{"SYS-B/20190524.log", "SYS-B", {{1, "before"}, {3, "after"}}};
  WriteLogs(base, {small});
  std::string huge = SourceLine({2, ""});
  huge.resize(kSize, 'x');
  huge += "\r\n";
  WriteFile(base + "/SYS-A/20190524.log", huge);
  const TreeSnapshot before = SnapshotTree(base);
  const ProcessResult r = RunVintrelBinary({base, "0", "20190524", "out.txt", "/delsource"});
  const TreeSnapshot after = SnapshotTree(base);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  const std::string head = kHeading + ("SYS-B\t" + SourceLine(small.entries[0]) + "\r\nSYS-A\t");
  const std::string tail = "SYS-B\t" + SourceLine(small.entries[1]) + "\r\n";
  const std::string reduced_head = Reduced(kHeading + ("SYS-B\t" + SourceLine(small.entries[0]) + "\r\n"));
  TreeSnapshot expected = before;
  expected.erase("SYS-A/20190524.log");
  expected.erase("SYS-B/20190524.log");
  expected["out.bak"] = SnapshotValue({head, huge, tail});
  expected["out.txt"] = SnapshotValue({reduced_head, "SYS-A\t", huge, tail});
  EXPECT_EQ(TreeDiff(after, expected), "");
}

// ---------------------------------------------------------------------------
// Interruptions

// Where a run is stopped: the stream it blocks on and what it wrote there
// before.
struct StopPoint {
  const char* name;
  int stream;
  std::string written;
};

/// A day whose merge reports one source on standard error: a link to a file
/// that is gone.
std::vector<Log> DayWithDanglingSource(const std::string& base) {
  std::vector<Log> logs = TwoSystems(40);
  WriteLogs(base, logs);
  MakeFolders(base + "/SYS-M");
  symlink("gone.log", (base + "/SYS-M/20190524.log").c_str());
  return logs;
}

std::vector<StopPoint> StopPoints() {
  const std::string searched = Repeat(kSearchLine, 4) + "-> Merge files...\n";
  return {
      {"merging, output open", 2, ""},
      {"between merge and duplicate removal", 1, searched},
      {"duplicate removal, both files open", 1, searched + "-> Skip duplicate lines...\n"},
      {"writing the reduced file", 1, searched + "-> Skip duplicate lines...\n  -> Read file...\n"},
  };
}

TEST(HostileEndToEndTest, SignalMidRunDeletesNothingAndKeepsACopy) {
  const int signals[] = {SIGINT, SIGTERM};
  int n = 0;
  for (const StopPoint& stop : StopPoints()) {
    const int signalNumber = signals[n++ % 2];
    SCOPED_TRACE(std::string(stop.name) + ", " + strsignal(signalNumber));
    TempDir dir;
    const std::string base = dir.Path("base");
    const std::vector<Log> logs = DayWithDanglingSource(base);
    WriteFile(base + "/out.txt", "earlier result\r\n");
    WriteFile(base + "/out.bak", "earlier merged file\r\n");
    const TreeSnapshot before = SnapshotTree(base);

    StartOptions options;
    options.pause_stream = stop.stream;
    options.pause_after = stop.written;
    ProgramRun run;
    std::string reason;
    ASSERT_TRUE(StartVintrel(run, {base, "0", "20190524", "out.txt", "/delsource"}, options, reason)) << reason;
    ASSERT_TRUE(WaitForPause(run));
    kill(run.pid, signalNumber);
    const ProcessResult r = FinishRun(run);
    const TreeSnapshot after = SnapshotTree(base);
    EXPECT_EQ(r.status, 128 + signalNumber);

    // The sources stay whole; the earlier files stay until complete ones
    // replace them, never a part of one.
    const std::string merged = Merged(logs);
    TreeSnapshot expected = before;
    ASSERT_TRUE(after.count("out.bak") && after.count("out.txt"));
    if (after.at("out.bak") != before.at("out.bak")) expected["out.bak"] = merged;
    const std::string& output = after.at("out.txt");
    if (output == merged || output == Reduced(merged)) expected["out.txt"] = output;
    if (kKilledRunsMayLeaveTemporaryNames) {
      for (const auto& [name, bytes] : after) {
        if (name.starts_with("~vintrel-")) expected[name] = bytes;
      }
    }
    EXPECT_EQ(TreeDiff(after, expected), "");
  }
}

TEST(HostileEndToEndTest, SecondRunWhileTheFirstIsBusy) {
  for (const StopPoint& stop : StopPoints()) {
    SCOPED_TRACE(stop.name);
    TempDir dir;
    const std::string base = dir.Path("base");
    const std::vector<Log> logs = DayWithDanglingSource(base);
    const TreeSnapshot before = SnapshotTree(base);

    StartOptions options;
    options.pause_stream = stop.stream;
    options.pause_after = stop.written;
    ProgramRun first;
    std::string reason;
    ASSERT_TRUE(StartVintrel(first, {base, "0", "20190524", "out.txt"}, options, reason)) << reason;
    ASSERT_TRUE(WaitForPause(first));
    // The second run must wait for the first, and say so, and not spoil what
    // the first writes. Once it has said so the first may go on: whether the
    // second is asleep on the hold yet or not, it gets the folder only after
    // the first let it go.
    ProgramRun second;
    ASSERT_TRUE(StartVintrel(second, {base, "0", "20190524", "out.txt", "/delsource"}, {}, reason)) << reason;
    ASSERT_TRUE(WaitForOutput(second, "-> Waiting for another run on " + base + "/...\n")) << second.out_seen;
    const ProcessResult r1 = FinishRun(first);
    const ProcessResult r2 = FinishRun(second);
    const TreeSnapshot after = SnapshotTree(base);

    // The dangling source makes each a partial merge; the second, run after
    // the first, deletes the sources it merged.
    EXPECT_EQ(r1.status, ExitStatus(-5)) << r1.out << r1.err;
    EXPECT_EQ(r2.status, ExitStatus(-5)) << r2.out << r2.err;
    TreeSnapshot expected = Without(before, logs);
    expected["out.bak"] = Merged(logs);
    expected["out.txt"] = Reduced(Merged(logs));
    EXPECT_EQ(TreeDiff(after, expected), "") << "second run: " << r2.out << r2.err;
  }
}

// A log its service appends to without holding a lock the run can see: once
// read, it is merged as it was, and if it grew meanwhile /delsource keeps it.
TEST(HostileEndToEndTest, SourceChangedAfterItWasReadIsKept) {
  TempDir dir;
  const std::string base = dir.Path("base");
  const std::vector<Log> logs = {{"A/20190524.log", "A", {{10, "a"}}}, {"B/20190524.log", "B", {{20, "b"}}}};
  WriteLogs(base, logs);
  StartOptions options;
  options.pause_stream = 1;
  options.pause_after =
      std::string(kSearchLine) + kSearchLine + kSearchLine + "-> Merge files...\n-> Skip duplicate lines...\n";
  ProgramRun run;
  std::string reason;
  ASSERT_TRUE(StartVintrel(run, {base, "0", "20190524", "out.txt", "/delsource"}, options, reason)) << reason;
  ASSERT_TRUE(WaitForPause(run));
  const std::string later = SourceLine({30, "written after the merge read it"}) + "\r\n";
  const int writer = open((base + "/B/20190524.log").c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(writer, 0);
  ASSERT_EQ(write(writer, later.data(), later.size()), static_cast<ssize_t>(later.size()));
  close(writer);
  const ProcessResult r = FinishRun(run);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("Deleting of " + base + "/B/20190524.log failed!\n"), std::string::npos) << r.out;
  TreeSnapshot expected;
  expected["B/"] = "<folder>";
  expected["A/"] = "<folder>";
  expected["B/20190524.log"] = SnapshotValue({SourceBytes(logs[1]), later});
  expected["out.bak"] = Merged(logs);
  expected["out.txt"] = Reduced(Merged(logs));
  EXPECT_EQ(TreeDiff(SnapshotTree(base), expected), "");
}

// Two nightly jobs over one base folder with outputs in different folders
// take turns: the second waits for the first and finds its logs merged and
// gone, instead of each merging and deleting what the other did not hold.
TEST(HostileEndToEndTest, RunsOverOneBaseFolderTakeTurns) {
  TempDir dir;
  const std::string base = dir.Path("base");
  const std::vector<Log> logs = TwoSystems();
  WriteLogs(base, logs);
  MakeFolders(dir.Path("elsewhere"));
  StartOptions options;
  options.pause_stream = 1;
  options.pause_after = Repeat(kSearchLine, 3) + "-> Merge files...\n";
  ProgramRun first;
  std::string reason;
  ASSERT_TRUE(StartVintrel(first, {base, "0", "20190524", "out.txt", "/delsource"}, options, reason)) << reason;
  ASSERT_TRUE(WaitForPause(first));
  ProgramRun second;
  ASSERT_TRUE(StartVintrel(second, {base, "0", "20190524", dir.Path("elsewhere/day.txt"), "/delsource"}, {}, reason))
      << reason;
  ASSERT_TRUE(WaitForOutput(second, "-> Waiting for another run on " + base + "/...\n"));
  const ProcessResult r1 = FinishRun(first);
  const ProcessResult r2 = FinishRun(second);
  EXPECT_EQ(r1.status, 0) << r1.out << r1.err;
  EXPECT_EQ(r2.status, ExitStatus(-3)) << r2.out << r2.err;
  EXPECT_EQ(r2.err, "No logfiles to merge found!\n");
  TreeSnapshot expected;
  expected["out.bak"] = Merged(logs);
  expected["out.txt"] = Reduced(Merged(logs));
  for (const Log& log : logs) expected[log.path.substr(0, log.path.find('/') + 1)] = "<folder>";
  EXPECT_EQ(TreeDiff(SnapshotTree(base), expected), "");
  EXPECT_FALSE(FileExists(dir.Path("elsewhere/day.txt")));
}

// Memory runs out in the middle of a rerun of the day (a line larger than
// the process may hold): the run ends with its status and a line that says
// so, and the earlier result, which holds the only copy of some entries,
// stays as it was.
TEST(HostileEndToEndTest, RunningOutOfMemoryLosesNothing) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer's shadow memory does not fit in a limited address space";
#endif
  TempDir dir;
  const std::string base = dir.Path("base");
  const std::vector<Log> logs = TwoSystems();
  WriteLogs(base, logs);
  ASSERT_EQ(RunVintrelBinary({base, "0", "20190524", "out.txt", "/delsource"}).status, 0);
  WriteFile(base + "/SYS-C/20190524.log", "24.05.2019\t10:00:00,0\t" + std::string(48 << 20, 'x') + "\r\n");
  const TreeSnapshot before = SnapshotTree(base);
  StartOptions options;
  options.setup = [] {
    const rlimit limit{40 << 20, 40 << 20};
    setrlimit(RLIMIT_AS, &limit);
  };
  ProgramRun run;
  std::string reason;
  ASSERT_TRUE(StartVintrel(run, {base, "0", "20190524", "out.txt", "/delsource"}, options, reason)) << reason;
  const ProcessResult r = FinishRun(run);
  EXPECT_EQ(r.status, ExitStatus(-3)) << r.out << r.err;
  EXPECT_EQ(r.err, "Not enough memory to go on!\n");
  EXPECT_NE(r.out.find("Filemerge error!\n"), std::string::npos) << r.out;
  EXPECT_EQ(TreeDiff(SnapshotTree(base), before), "");
}

}  // namespace
}  // namespace vintrel::test
