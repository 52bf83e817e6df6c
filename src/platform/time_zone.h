#pragma once

#include <vector>

namespace vintrel::platform {

/// Days from 1970-01-01 to a Gregorian date, as both systems' zone rules
/// count them.
inline long long DaysFromEpoch(long long year, int month, int day) {
  year -= month <= 2 ? 1 : 0;
  const long long era = (year >= 0 ? year : year - 399) / 400;
  const long long yearOfEra = year - era * 400;
  const long long dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const long long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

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
