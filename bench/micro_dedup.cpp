// The duplicate index: hashing a line, and looking up or entering lines in an
// index that fits in the cache and in one as large as a 1 GB merged file needs.

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "dedup/line_index.h"
#include "micro_support.h"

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
BENCHMARK_CAPTURE(BM_FindOrInsertLine, prefetch_8_ahead, 8)->Arg(100'000)->Arg(9'000'000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vintrel
