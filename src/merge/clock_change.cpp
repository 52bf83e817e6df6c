#include "merge/clock_change.h"

#include "merge/entry.h"
#include "platform/compiler.h"
#include "platform/time_zone.h"

namespace vintrel {

namespace {

constexpr int64_t kDaySeconds = 24 * 3600;
constexpr std::size_t kMostSpans = 8;

int64_t Seconds(const CalendarDate& date, int hour, int minute, int second) {
  return DayNumber(date) * kDaySeconds + hour * 3600 + minute * 60 + second;
}

}  // namespace

std::vector<RepeatedSpan> ClockChangesAround(const CalendarDate& day) {
  // The day before, as fields: DayNumber counts from 0001-01-01.
  CalendarDate before = day;
  if (--before.day == 0) {
    if (--before.month == 0) {
      before.month = 12;
      --before.year;
    }
    before.day = DaysInMonth(before.year, before.month);
  }
  std::vector<RepeatedSpan> spans;
  for (const platform::RepeatedTimes& times : platform::RepeatedLocalTimes(before.year, before.month, before.day, 3)) {
    if (spans.size() == kMostSpans) break;
    const int64_t start =
        Seconds(CalendarDate{times.year, times.month, times.day}, times.hour, times.minute, times.second);
    spans.push_back({start, start + times.seconds});
  }
  return spans;
}

int64_t LocalSeconds(const EntryTime& time) {
  return Seconds(CalendarDate{time.year, time.month, time.day}, time.hour, time.minute, time.second);
}

// Called for every entry of a night the clocks go back, and never on other
// days: kept out of the loop that reads the entries.
VINTREL_NOINLINE void TakeClockPass(SourceCursor& cursor) {
  const int64_t at = LocalSeconds(cursor.entryTime);
  uint8_t turns = 0;
  const std::vector<RepeatedSpan>& spans = *cursor.clockChanges;
  for (std::size_t i = 0; i < spans.size(); ++i) {
    const RepeatedSpan& span = spans[i];
    if (at >= span.end) {
      ++turns;
      continue;
    }
    if (at < span.start) continue;
    const auto bit = static_cast<uint8_t>(1u << i);
    // The change is a step back of nearly the span's length, less the time
    // between two entries of the source.
    const int64_t jitter = (span.end - span.start) / 4;
    if ((cursor.secondPasses & bit) == 0 && cursor.lastLocalSeconds > at && cursor.lastLocalSeconds - at >= jitter) {
      cursor.secondPasses |= bit;
    }
    if ((cursor.secondPasses & bit) != 0) ++turns;
  }
  cursor.clockTurns = turns;
  cursor.lastLocalSeconds = at;
}

}  // namespace vintrel
