// Runs ended just before each call that changes a file, as a kill or a
// power cut ends them, and then run again to their end: no entry of the day
// may be lost at any point.
#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/file.h"
#include "support/kill_points.h"
#include "support/test_support.h"

namespace vintrel::test {
namespace {

using Tree = std::map<std::string, std::string>;  // relative path -> bytes

Tree ReadTree(const std::string& base) {
  Tree tree;
  const std::filesystem::path root = FsPath(base);
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    tree[std::filesystem::relative(entry.path(), root).generic_string()] = ReadFile(entry.path().string());
  }
  return tree;
}

void WriteTree(const std::string& base, const Tree& tree) {
  std::filesystem::remove_all(FsPath(base));
  MakeFolders(base);
  for (const auto& [path, bytes] : tree) WriteFile(base + "/" + path, bytes);
}

// The entries of the day that no file of `tree` holds, one a line.
std::string Missing(const Tree& tree, const std::vector<std::string>& entries, bool ownFilesToo) {
  std::string missing;
  for (const std::string& entry : entries) {
    bool found = false;
    for (const auto& [path, bytes] : tree) {
      if (!ownFilesToo && path.find("~vintrel-") != std::string::npos) continue;
      if (bytes.find(entry) != std::string::npos) found = true;
    }
    if (!found) missing += entry + "\n";
  }
  return missing;
}

std::string FilesOfTheRun(const Tree& tree) {
  std::string names;
  for (const auto& [path, bytes] : tree) {
    if (path.find("~vintrel-") != std::string::npos) names += path + "\n";
  }
  return names;
}

ProcessResult RunKillPoints(const std::vector<std::string>& args, const std::vector<std::string>& env) {
  std::vector<std::string> argv{VINTREL_KILL_POINTS_BINARY};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunProgram(argv, env);
}

// Each run under Wine costs seconds: there the day takes one buffer a file,
// and only the usual way a day ends up in two runs is tried.
#ifdef _WIN32
constexpr int kEntriesEach = 1000;
constexpr bool kEveryStart = false;
#else
constexpr int kEntriesEach = 3500;
constexpr bool kEveryStart = true;
#endif

// Three systems' logs of a day (3,500 entries each: the merged and the
// reduced file take more than one buffer each). Returns each entry's text.
std::vector<std::string> WriteDay(const std::string& base) {
  std::vector<std::string> entries;
  for (const std::string system : {"A", "B", "C"}) {
    std::string log = "Event log of " + system + "\r\n";
    for (int i = 0; i < kEntriesEach; ++i) {
      const std::string text = system + "-" + std::to_string(100000 + i) + " event";
      const int second = i * 7 % 86400;
      char time[16];
      std::snprintf(time, sizeof time, "%02d:%02d:%02d", second / 3600, second / 60 % 60, second % 60);
      log += "2019-05-24\t" + std::string(time) + ",000\t" + text + "\r\n";
      entries.push_back(text);
    }
    WriteFile(base + "/" + system + "/20190524.log", log);
  }
  return entries;
}

TEST(KillPointsEndToEndTest, NoEntryIsLostWhereverARunDies) {
  struct Row {
    const char* name;
    std::function<void(const std::string& base)> before;  // what stands before the run that is killed
  };
  const std::vector<std::string> args = {"0", "20190524", "out.txt", "/delsource"};
  const Row rows[] = {
      // The usual way a day ends up in two runs: one log was still being
      // written, the others were merged and deleted; the result holds the
      // only copy of their entries.
      {"second run of a day split in two",
       [&](const std::string& base) {
         platform::FileHandle held;
         ASSERT_EQ(platform::OpenExclusiveForReading(base + "/A/20190524.log", held).status, platform::OpenStatus::kOk);
         platform::OwnedFile holder(held);
         std::vector<std::string> first{base};
         first.insert(first.end(), args.begin(), args.end());
         const ProcessResult r = RunVintrelBinary(first);
         ASSERT_EQ(r.status, ExitStatus(-5)) << r.out << r.err;
         ASSERT_FALSE(FileExists(base + "/B/20190524.log"));
       }},
      // A nightly job with a fixed output name: yesterday's files stand there.
      {"first run over another day's result",
       [](const std::string& base) {
         WriteFile(base + "/out.txt", kReducedHeading + "Z\t2019-05-23\t23:59:59,000\tyesterday\r\n");
         WriteFile(base + "/out.bak", kHeading + "Z\t2019-05-23\t23:59:59,000\tyesterday\r\n");
       }},
  };
  for (const Row& row : rows) {
    if (!kEveryStart && &row != &rows[0]) continue;
    SCOPED_TRACE(row.name);
    TempDir dir;
    const std::string base = dir.Path("base");
    const std::vector<std::string> entries = WriteDay(base);
    row.before(base);
    const Tree start = ReadTree(base);
    std::vector<std::string> run{base};
    run.insert(run.end(), args.begin(), args.end());

    const std::string callsFile = dir.Path("calls");
    const ProcessResult counted =
        RunKillPoints(run, {"VINTREL_TEST_KILL_AT=0", "VINTREL_TEST_CALLS_FILE=" + callsFile});
    ASSERT_EQ(counted.status, 0) << counted.out << counted.err;
    const long calls = std::stol(ReadFile(callsFile));
    ASSERT_GT(calls, 10);

    // Each point on a copy of its own, several runs at once: they mostly wait
    // for the disk. The test itself touches no file while runs start, which
    // would hand them its open files (a log held open is in use).
    std::vector<std::vector<std::string>> runs(static_cast<std::size_t>(calls) + 1);
    for (long n = 1; n <= calls; ++n) {
      const std::string copy = dir.Path("point-" + std::to_string(n));
      WriteTree(copy, start);
      runs[static_cast<std::size_t>(n)] = run;
      runs[static_cast<std::size_t>(n)][0] = copy;
    }
    std::vector<std::string> found(static_cast<std::size_t>(calls) + 1);
    const auto atEveryPoint = [&](const std::function<void(long)>& step) {
      std::atomic<long> next{1};
      std::vector<std::thread> workers;
      for (int i = 0; i < 4; ++i) {
        workers.emplace_back([&] {
          for (long n = next++; n <= calls; n = next++) step(n);
        });
      }
      for (std::thread& worker : workers) worker.join();
    };
    atEveryPoint([&](long n) {
      const ProcessResult r =
          RunKillPoints(runs[static_cast<std::size_t>(n)], {"VINTREL_TEST_KILL_AT=" + std::to_string(n)});
      if (r.status != kKilledAtPoint)
        found[static_cast<std::size_t>(n)] += "not ended there: status " + std::to_string(r.status) + "\n" + r.err;
    });
    for (long n = 1; n <= calls; ++n) {
      const std::string lost = Missing(ReadTree(runs[static_cast<std::size_t>(n)][0]), entries, false);
      if (!lost.empty()) found[static_cast<std::size_t>(n)] += "no file holds after the kill:\n" + lost;
    }
    atEveryPoint([&](long n) {
      const ProcessResult r = RunVintrelBinary(runs[static_cast<std::size_t>(n)]);
      if (r.status != 0)
        found[static_cast<std::size_t>(n)] += "run again: status " + std::to_string(r.status) + "\n" + r.out + r.err;
    });
    for (long n = 1; n <= calls; ++n) {
      // The day is whole in the result, and the runs left nothing of their own.
      const std::string& copy = runs[static_cast<std::size_t>(n)][0];
      const Tree after = ReadTree(copy);
      const std::string lost =
          Missing({{"out.txt", after.count("out.txt") ? after.at("out.txt") : ""}}, entries, false);
      std::string& report = found[static_cast<std::size_t>(n)];
      if (!lost.empty()) report += "not in the result:\n" + lost;
      report += FilesOfTheRun(after);
      EXPECT_EQ(report, "") << "ended before call " << n << " of " << calls << ": " << copy;
      if (report.empty()) std::filesystem::remove_all(FsPath(copy));
    }
  }
}

}  // namespace
}  // namespace vintrel::test
