#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace vintrel {

namespace platform {
struct LocaleTimeInfo;
}

/// Order of day, month and year in the user's short date format.
enum class DateOrder { kDayMonthYear, kMonthDayYear, kYearMonthDay };

/// The user's conventions for writing dates and times, read once at start.
struct DateConventions {
  DateOrder order = DateOrder::kMonthDayYear;
  char date_separator = '/';
  char time_separator = ':';
  std::string am;  // the locale's designators; English AM/PM/A/P always work too
  std::string pm;
  std::array<std::string, 12> months;         // the locale's full month names
  std::array<std::string, 12> abbrev_months;  // and abbreviated ones
};

/// Conventions derived from what the locale states.
DateConventions ConventionsFromLocale(const platform::LocaleTimeInfo& info);

/// The process locale's conventions, read on first use (after the locale has
/// been adopted).
const DateConventions& UserDateConventions();

struct CalendarDate {
  int year = 0;
  int month = 0;
  int day = 0;
};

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

}  // namespace vintrel
