// ReadLine over a file in the page cache: the cost per byte of finding line
// ends and handing out lines.

#include <benchmark/benchmark.h>

#include "micro_support.h"
#include "text/text_file.h"

namespace vintrel {
namespace {

void BM_ReadLine(benchmark::State& state) {
  const std::string content = bench::MakeSampleLog(static_cast<std::size_t>(state.range(0)));
  bench::TempFile temp("readline.log", content);
  std::string line;
  int64_t lines = 0;
  for (auto _ : state) {
    TextFile file;
    OpenFailure failure;
    if (!file.OpenForReading(temp.path.string(), failure)) {
      state.SkipWithError("cannot open the sample file");
      break;
    }
    while (file.ReadLine(line)) {
      benchmark::DoNotOptimize(line.data());
      ++lines;
    }
    file.Close();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(content.size()));
  state.counters["lines/s"] = benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReadLine)->Arg(16 << 20)->Unit(benchmark::kMillisecond);

// Writing lines the way the merge does: the text, then "\n" on its own.
void BM_WriteText(benchmark::State& state) {
  const std::string content = bench::MakeSampleLog(1 << 20);
  bench::TempFile temp("writetext.log", "");
  const std::string line = content.substr(0, content.find('\r'));
  const int64_t count = state.range(0);
  for (auto _ : state) {
    TextFile file;
    OpenFailure failure;
    if (!file.OpenForWriting(temp.path.string(), failure)) {
      state.SkipWithError("cannot create the sample file");
      break;
    }
    for (int64_t i = 0; i < count; ++i) {
      file.WriteText(line);
      file.WriteText("\n");
    }
    file.Close();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * count * static_cast<int64_t>(line.size() + 2));
}
BENCHMARK(BM_WriteText)->Arg(100'000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vintrel
