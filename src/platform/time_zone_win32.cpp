/*
 * Finds, from the Windows zone rules of each year, when daylight saving time ends and the clock
 * goes back. For each year from the one before the range up to the one its end falls in,
 * GetTimeZoneInformationForYear gives that year's rules. RuleDay turns the standard date into a
 * day count, and DateFromDays turns the start of the span back into a date.
 */
#include "platform/time_zone.h"

#include <windows.h>

namespace vintrel::platform {

namespace {

// A day count from 1970-01-01 back to its Gregorian date.
void DateFromDays(long long days, int& year, int& month, int& day) {
  // This undoes the subtraction that DaysFromEpoch ends with, so the count starts on a day in
  // March and February, with its leap day, ends each year.
  days += 719468;
  const long long era = (days >= 0 ? days : days - 146096) / 146097;
  const long long dayOfEra = days - era * 146097;
  const long long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const long long monthIndex = (5 * dayOfYear + 2) / 153;
  day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
  month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
  year = static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
}

// The day a rule of the zone names in `year`: a date, or the n-th (5: the
// last) weekday of a month.
long long RuleDay(const SYSTEMTIME& rule, int year) {
  if (rule.wYear != 0) return DaysFromEpoch(rule.wYear, rule.wMonth, rule.wDay);
  const long long first = DaysFromEpoch(year, rule.wMonth, 1);
  // 1970-01-01 was a Thursday (4).
  const long long weekday = ((first + 4) % 7 + 7) % 7;
  // Moves to the first matching weekday, then n-1 weeks on. If that passes the month's end (wDay 5
  // in a month with only four such weekdays), the loop steps back a week to the last one.
  long long day = first + (rule.wDayOfWeek - weekday + 7) % 7 + 7 * (rule.wDay - 1);
  const int nextMonth = rule.wMonth == 12 ? 1 : rule.wMonth + 1;
  const long long monthEnd = DaysFromEpoch(rule.wMonth == 12 ? year + 1 : year, nextMonth, 1);
  while (day >= monthEnd) day -= 7;
  return day;
}

}  // namespace

std::vector<RepeatedTimes> RepeatedLocalTimes(int year, int month, int day, int days) {
  std::vector<RepeatedTimes> spans;
  DYNAMIC_TIME_ZONE_INFORMATION zone{};
  if (GetDynamicTimeZoneInformation(&zone) == TIME_ZONE_ID_INVALID) return spans;
  constexpr long long kDay = 24 * 3600;
  const long long firstDay = DaysFromEpoch(year, month, day) * kDay;
  const long long endDay = firstDay + days * kDay;
  int lastYear = year;
  int ignoredMonth = 0;
  int ignoredDay = 0;
  // The last year checked is the year of the day just after the range.
  DateFromDays(endDay / kDay, lastYear, ignoredMonth, ignoredDay);
  for (int y = year - 1; y <= lastYear; ++y) {
    TIME_ZONE_INFORMATION rules{};
    if (!GetTimeZoneInformationForYear(static_cast<USHORT>(y), &zone, &rules)) continue;
    // A month of 0 in either rule means the zone keeps no daylight saving time that year.
    if (rules.StandardDate.wMonth == 0 || rules.DaylightDate.wMonth == 0) continue;
    // The clock goes back by this much when daylight saving time ends, at
    // the standard date's time as daylight time tells it.
    const long long back = 60LL * (rules.StandardBias - rules.DaylightBias);
    if (back <= 0) continue;
    const SYSTEMTIME& rule = rules.StandardDate;
    // Counts the rule's local time as if it were UTC seconds, the same way firstDay and endDay
    // count local days, so the three compare directly.
    const long long end = RuleDay(rule, y) * kDay + rule.wHour * 3600LL + rule.wMinute * 60LL + rule.wSecond;
    const long long start = end - back;
    if (end <= firstDay || start >= endDay) continue;
    RepeatedTimes span;
    // Floors the division for times before 1970: start -1 gives day -1, not 0.
    const long long startDay = start >= 0 ? start / kDay : (start - kDay + 1) / kDay;
    DateFromDays(startDay, span.year, span.month, span.day);
    const long long inDay = start - startDay * kDay;
    span.hour = static_cast<int>(inDay / 3600);
    span.minute = static_cast<int>(inDay / 60 % 60);
    span.second = static_cast<int>(inDay % 60);
    span.seconds = static_cast<int>(back);
    spans.push_back(span);
  }
  return spans;
}

}  // namespace vintrel::platform
