// Date and time parsing as ReadNextEntry calls it, in a day-month-year
// convention and in the C locale's month-day-year one (where 24.05.2019 only
// parses by swapping day and month).

#include <benchmark/benchmark.h>

#include "merge/date_time.h"
#include "merge/entry.h"

namespace vintrel {
namespace {

// Conventions that match the sample dates such as 24.05.2019: day-month-year order with '.'
// between the fields, every other setting left at its default.
DateConventions DayMonthYear() {
  DateConventions conventions;
  conventions.order = DateOrder::kDayMonthYear;
  conventions.dateSeparator = '.';
  return conventions;
}

// The text passes through DoNotOptimize on each iteration so that the parse of a constant string
// cannot be folded away. After timing, one untimed parse checks for day 24 and month 5, so a
// convention that yields the wrong date marks the run as an error instead of reporting its time.
void BM_ParseDateText(benchmark::State& state, DateConventions conventions) {
  CalendarDate date;
  for (auto _ : state) {
    std::string_view text = "24.05.2019";
    benchmark::DoNotOptimize(text);
    benchmark::DoNotOptimize(ParseDateText(text, conventions, date));
    benchmark::DoNotOptimize(date);
  }
  if (!ParseDateText("24.05.2019", conventions, date) || date.day != 24 || date.month != 5) {
    state.SkipWithError("24.05.2019 did not parse as 24 May");
  }
}
BENCHMARK_CAPTURE(BM_ParseDateText, day_month_year, DayMonthYear());
BENCHMARK_CAPTURE(BM_ParseDateText, c_locale, DateConventions());

void BM_ParseTimeText(benchmark::State& state) {
  const DateConventions conventions;
  TimeOfDay time;
  for (auto _ : state) {
    std::string_view text = "08:15:30";
    benchmark::DoNotOptimize(text);
    benchmark::DoNotOptimize(ParseTimeText(text, conventions, time));
    benchmark::DoNotOptimize(time);
  }
}
BENCHMARK(BM_ParseTimeText);

void BM_ParseSubSecond(benchmark::State& state) {
  for (auto _ : state) {
    std::string_view text = "123";
    benchmark::DoNotOptimize(text);
    benchmark::DoNotOptimize(ParseSubSecond(text));
  }
}
BENCHMARK(BM_ParseSubSecond);

// The second cycles through 0 to 59, so each call gets a different valid time and the result
// cannot be hoisted out of the loop.
void BM_MakeEntryTime(benchmark::State& state) {
  int second = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(second);
    benchmark::DoNotOptimize(MakeEntryTime(2019, 5, 24, 8, 15, second));
    second = (second + 1) % 60;
  }
}
BENCHMARK(BM_MakeEntryTime);

}  // namespace
}  // namespace vintrel
