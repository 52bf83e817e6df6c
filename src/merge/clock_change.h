#pragma once

#include <cstdint>
#include <vector>

#include "merge/date_time.h"

namespace vintrel {

struct EntryTime;
struct SourceCursor;

/// A span of local time that the clocks run through twice, in seconds of
/// local time (LocalSeconds): from `start` to before `end`.
struct RepeatedSpan {
  int64_t start = 0;
  int64_t end = 0;
};

/// The spans of the machine's time zone on the days a run reads: the day it
/// merges, and the days before and after it, into which a log may reach.
/// Empty on every day on which the clocks do not go back; at most eight.
std::vector<RepeatedSpan> ClockChangesAround(const CalendarDate& day);

/// A stamp as seconds of local time, to measure between stamps.
int64_t LocalSeconds(const EntryTime& time);

/// Places the cursor's new entry, read in its own order: a stamp in a
/// repeated span belongs to the source's first pass through it until the
/// source goes back within or into the span by a quarter of its length or
/// more (a stamp a little early is jitter, not the change), and to its
/// second pass from then on. Sets `clockTurns` to the number of times the
/// clocks went back before the entry's instant.
void TakeClockPass(SourceCursor& cursor);

}  // namespace vintrel
