// The duplicate index: hashing a line, and looking up or entering lines in an
// index that fits in the cache and in one as large as a 1 GB merged file needs;
// then the whole duplicate removal, with and without the scan.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/phases.h"
#include "dedup/dedup.h"
#include "dedup/line_index.h"
#include "dedup/line_scan.h"
#include "micro_support.h"
#include "text/text_file.h"

namespace vintrel {
namespace {

void BM_HashText(benchmark::State& state) {
  const std::string content = bench::MakeSampleLog(1 << 20);
  std::vector<std::string_view> lines;
  for (std::size_t at = 0, lf; (lf = content.find('\n', at)) != std::string::npos; at = lf + 1) {
    lines.emplace_back(content.data() + at, lf - at - 1);
  }
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(HashText(lines[i]));
    if (++i == lines.size()) i = 0;
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_HashText);

// Lines as the merged file has them: each is new, except every 50th, which
// repeats the line before. A line's text is its number written into a
// 110-byte template, so only the numbers need to be kept to compare.
// `ahead` > 0: hashes are taken that many lines early and their slots
// prefetched, as the duplicate removal does.
void BM_FindOrInsertLine(benchmark::State& state, uint64_t ahead) {
  const uint64_t count = static_cast<uint64_t>(state.range(0));
  std::vector<uint64_t> hashes(ahead + 1);
  std::string text = bench::MakeSampleLog(256);
  text.resize(110);
  std::vector<uint64_t> number_at;  // offset (here: the line number) -> text number
  number_at.reserve(count);
  int64_t lines = 0;
  for (auto _ : state) {
    state.PauseTiming();
    LineIndex index;
    ResetLineIndex(index, count);
    number_at.clear();
    state.ResumeTiming();
    // Line i has text number NumberOf(i): every 50th repeats the one before.
    const auto number_of = [](uint64_t i) { return i - i / 50; };
    const auto hash_of = [&](uint64_t i) {
      const uint64_t number = number_of(i);
      std::memcpy(text.data() + 30, &number, sizeof number);
      return HashText(text);
    };
    for (uint64_t i = 0; i < ahead && i < count; ++i) {
      hashes[i % (ahead + 1)] = hash_of(i);
      PrefetchLine(index, hashes[i % (ahead + 1)]);
    }
    for (uint64_t i = 0; i < count; ++i) {
      uint64_t hash;
      if (ahead == 0) {
        hash = hash_of(i);
      } else {
        hash = hashes[i % (ahead + 1)];
        if (i + ahead < count) {
          hashes[(i + ahead) % (ahead + 1)] = hash_of(i + ahead);
          PrefetchLine(index, hashes[(i + ahead) % (ahead + 1)]);
        }
      }
      const uint64_t number = number_of(i);
      const uint64_t offset = number_at.size();
      const bool seen = FindOrInsertLine(index, hash, offset, [&](uint64_t at) { return number_at[at] == number; });
      if (!seen) number_at.push_back(number);
    }
    lines += static_cast<int64_t>(count);
  }
  state.SetItemsProcessed(lines);
}
BENCHMARK_CAPTURE(BM_FindOrInsertLine, one_by_one, 0)->Arg(100'000)->Arg(9'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FindOrInsertLine, prefetch_8_ahead, 8)
    ->Arg(100'000)
    ->Arg(9'000'000)
    ->Unit(benchmark::kMillisecond);

// A merged file as the duplicate removal gets it: sample lines, every 50th
// repeated right after itself.
std::string MakeMergedLog(std::size_t bytes) {
  const std::string sample = bench::MakeSampleLog(bytes);
  std::string merged;
  merged.reserve(sample.size() + sample.size() / 40);
  std::size_t number = 0;
  for (std::size_t at = 0, lf; (lf = sample.find('\n', at)) != std::string::npos; at = lf + 1, ++number) {
    const std::string_view line(sample.data() + at, lf + 1 - at);
    merged += line;
    if (number % 50 == 49) merged += line;
  }
  return merged;
}

// Standard output goes nowhere while it lives: the removal reports each step.
struct QuietStdout {
  int saved = -1;
  QuietStdout() {
    std::fflush(stdout);
    saved = dup(STDOUT_FILENO);
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
      dup2(null, STDOUT_FILENO);
      close(null);
    }
  }
  ~QuietStdout() {
    std::fflush(stdout);
    if (saved >= 0) {
      dup2(saved, STDOUT_FILENO);
      close(saved);
    }
  }
};

// The duplicate removal left to find the repeats itself, as it does when no
// scan ran during the merge: reading the backup, finding the repeats, writing
// the reduced file.
void BM_SkipDuplicateLinesWithoutScan(benchmark::State& state) {
  bench::TempFile merged("dedup.txt", MakeMergedLog(static_cast<std::size_t>(state.range(0))));
  const std::string path = merged.path.string();
  const std::filesystem::path backup = std::filesystem::path(path).replace_extension(".bak");
  const auto size = static_cast<int64_t>(std::filesystem::file_size(merged.path));
  QuietStdout quiet;
  for (auto _ : state) {
    if (!SkipDuplicateLines(path)) {
      state.SkipWithError("the duplicate removal failed");
      break;
    }
    state.PauseTiming();
    std::filesystem::rename(backup, merged.path);
    state.ResumeTiming();
  }
  std::error_code ignored;
  std::filesystem::remove(backup, ignored);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * size);
}
BENCHMARK(BM_SkipDuplicateLinesWithoutScan)->Arg(32 << 20)->Unit(benchmark::kMillisecond)->UseRealTime();

// Writing a merged file the way the merge does while the scan finds its
// repeats and writes the reduced file on its own thread; the time is that of
// the slower of the two.
void BM_WriteWithDuplicateScan(benchmark::State& state) {
  const std::string content = MakeMergedLog(static_cast<std::size_t>(state.range(0)));
  std::vector<std::string_view> texts;
  for (std::size_t at = 0, cr; (cr = content.find('\r', at)) != std::string::npos; at = cr + 2) {
    texts.emplace_back(content.data() + at, cr - at);
  }
  bench::TempFile merged("scanned.txt", "");
  const std::string folder = merged.path.parent_path().string() + "/";
  for (auto _ : state) {
    DuplicateScan scan;
    StartDuplicateScan(scan, content.size(), folder);
    TextFile file;
    OpenFailure failure;
    if (!file.OpenForWriting(merged.path.string(), failure)) {
      state.SkipWithError("cannot create the sample file");
      break;
    }
    file.AttachTap(scan.tap);
    for (const std::string_view text : texts) {
      file.WriteText(text);
      file.WriteText("\n");
    }
    file.Close();
    FinishDuplicateScan(scan);
    if (!scan.complete) {
      state.SkipWithError("the scan did not complete");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(content.size()));
}
BENCHMARK(BM_WriteWithDuplicateScan)->Arg(32 << 20)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace vintrel
