// ReadNextEntry over a whole file: reading, recognising and building the
// merged line of every entry.

#include <benchmark/benchmark.h>

#include "merge/entry.h"
#include "micro_support.h"

namespace vintrel {
namespace {

// The file is written once and then reopened on each iteration; `entries` adds up over all
// iterations, so the kIsRate counter divides the entries of every pass by the total time.
void BM_ReadNextEntry(benchmark::State& state, DateConventions conventions) {
  const std::string content = bench::MakeSampleLog(static_cast<std::size_t>(state.range(0)));
  bench::TempFile temp("entry.log", content);
  int64_t entries = 0;
  for (auto _ : state) {
    SourceCursor cursor;
    // The cursor keeps only a pointer, so this by-value copy of the conventions must live as long
    // as the cursor does.
    cursor.conventions = &conventions;
    cursor.systemName = "SYS-001";
    OpenFailure failure;
    if (!cursor.file.OpenForReading(temp.path.string(), failure)) {
      state.SkipWithError("cannot open the sample file");
      break;
    }
    // DoNotOptimize on the line's data keeps the built merged line from being dropped.
    while (ReadNextEntry(cursor)) {
      benchmark::DoNotOptimize(cursor.line.data());
      ++entries;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(content.size()));
  state.counters["entries/s"] = benchmark::Counter(static_cast<double>(entries), benchmark::Counter::kIsRate);
}

DateConventions DayMonthYear() {
  DateConventions conventions;
  conventions.order = DateOrder::kDayMonthYear;
  conventions.dateSeparator = '.';
  return conventions;
}

// 16 MiB of sample lines, about 110 bytes each with CR LF.
BENCHMARK_CAPTURE(BM_ReadNextEntry, day_month_year, DayMonthYear())->Arg(16 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadNextEntry, c_locale, DateConventions())->Arg(16 << 20)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vintrel
