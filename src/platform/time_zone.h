#pragma once

#include <vector>

namespace vintrel::platform {

/// A span of local time that the machine's clock runs through twice: at its
/// end the clock is set back to its start.
struct RepeatedTimes {
  // Where the span begins, in local time.
  int year = 0;
  int month = 0;
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int seconds = 0;  // its length
};

/// The spans of local time that occur twice, in the machine's time zone,
/// and that overlap the `days` local days from year-month-day on; in the
/// order of time.
std::vector<RepeatedTimes> RepeatedLocalTimes(int year, int month, int day, int days);

}  // namespace vintrel::platform
