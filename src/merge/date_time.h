#pragma once

#include <cstdint>
#include <string_view>

#include "platform/locale.h"

namespace vintrel {

using platform::DateConventions;
using platform::DateOrder;

/// The process locale's conventions, read on first use (after the locale has
/// been adopted).
const DateConventions& UserDateConventions();

/// Days of `month` (1-12) in `year`, by the Gregorian rule.
int DaysInMonth(int year, int month);

/// The year that a number of `digits` digits writes: two-digit years fall
/// into 1930-2029; -1 for more than four digits.
int FullYear(int value, int digits);

struct CalendarDate {
  int year = 0;
  int month = 0;
  int day = 0;
  // Day and month were numbers ahead of the year: with both 12 or less the
  // text reads as a date the other way round too.
  bool readsBothWays = false;
  // The same text read in the user's calendar, where that is not the
  // Gregorian one, as a Gregorian day; year 0 when there is no such reading.
  int calendarYear = 0;
  int calendarMonth = 0;
  int calendarDay = 0;

  void SetCalendarReading(const CalendarDate& other) {
    calendarYear = other.year;
    calendarMonth = other.month;
    calendarDay = other.day;
  }
};

/// Reads a FilterDate ("YYYYMMDD") as a day; false when it names none.
bool ReadFilterDate(std::string_view filterDate, CalendarDate& day);

/// Days since 0001-01-01 in the Gregorian calendar, to measure between dates.
int64_t DayNumber(const CalendarDate& date);

/// A date read in the user's calendar (other than the Gregorian one) is
/// taken in it when that reading lies within a day of `expected` and the
/// Gregorian one does not. A date that reads validly both ways is read the
/// other way round when that reading lies within a day of `expected` and the
/// first lies further off: a locale that does not fit the logs would put the
/// day's entries out of order. `date` stays as it is in every other case.
void PreferReadingNear(CalendarDate& date, const CalendarDate& expected);

struct TimeOfDay {
  int hour = 0;
  int minute = 0;
  int second = 0;
};

/// Reads a calendar date written in `conventions`; a time of day that the
/// text also carries is dropped. False on an empty text or anything that is
/// not a real date in years 100-9999. Allocates nothing.
bool ParseDateText(std::string_view text, const DateConventions& conventions, CalendarDate& date);

/// Reads a time of day written in `conventions`; a date that the text also
/// carries is dropped. False on an empty text or anything that is not a time
/// 00:00:00-23:59:59. Allocates nothing.
bool ParseTimeText(std::string_view text, const DateConventions& conventions, TimeOfDay& time);

/// A designator behind the sub-second number ("2:03:27,120 PM") belongs to
/// the time: when `subSecondText` is a number followed by text without
/// digits, and `timeText` with that text behind it reads as a time, `time`
/// becomes that reading. Allocates nothing.
void TakeDesignatorBehindSubSecond(std::string_view timeText, std::string_view subSecondText,
                                   const DateConventions& conventions, TimeOfDay& time);

}  // namespace vintrel
