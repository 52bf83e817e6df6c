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
void BM_FindOrInsertLine(benchmark::State& state) {
  const uint64_t count = static_cast<uint64_t>(state.range(0));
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
    uint64_t number = 0;
    for (uint64_t i = 0; i < count; ++i) {
      if (i % 50 != 49) ++number;
      std::memcpy(text.data() + 30, &number, sizeof number);
      const uint64_t offset = number_at.size();
      const bool seen = FindOrInsertLine(index, HashText(text), offset,
                                         [&](uint64_t at) { return number_at[at] == number; });
      if (!seen) number_at.push_back(number);
    }
    lines += static_cast<int64_t>(count);
  }
  state.SetItemsProcessed(lines);
}
BENCHMARK(BM_FindOrInsertLine)->Arg(100'000)->Arg(9'000'000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vintrel
