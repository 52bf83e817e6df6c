// The date and time parsers under each date order, with assorted separators,
// month names and day-period designators: whatever they accept is a real
// calendar date or time of day, and what the conventions themselves write is
// read back unchanged.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "merge/date_time.h"

using namespace vintrel;

namespace {

using Names = std::array<std::string, 12>;

const Names kGermanMonths{"Januar", "Februar", "M\xC3\xA4rz", "April",   "Mai",      "Juni",
                          "Juli",   "August",  "September",  "Oktober", "November", "Dezember"};
const Names kGermanAbbrev{"Jan", "Feb", "M\xC3\xA4r", "Apr", "Mai", "Jun",
                          "Jul", "Aug", "Sep",        "Okt", "Nov", "Dez"};
const Names kFrenchMonths{"janvier", "f\xC3\xA9vrier", "mars",      "avril",   "mai",      "juin",
                          "juillet", "ao\xC3\xBBt",    "septembre", "octobre", "novembre", "d\xC3\xA9" "cembre"};
const Names kFrenchAbbrev{"janv.", "f\xC3\xA9vr.", "mars",  "avr.", "mai",  "juin",
                          "juil.", "ao\xC3\xBBt",  "sept.", "oct.", "nov.", "d\xC3\xA9" "c."};

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

bool IsRealDate(const CalendarDate& date) {
  return date.year >= 100 && date.year <= 9999 && date.month >= 1 && date.month <= 12 && date.day >= 1 &&
         date.day <= DaysInMonth(date.year, date.month);
}

bool IsRealTime(const TimeOfDay& time) {
  return time.hour >= 0 && time.hour <= 23 && time.minute >= 0 && time.minute <= 59 && time.second >= 0 &&
         time.second <= 59;
}

bool IsPunct(char c) { return c > ' ' && c < 0x7F && !(c >= '0' && c <= '9') && !(c >= 'a' && c <= 'z') &&
                              !(c >= 'A' && c <= 'Z'); }

const char* OrderName(DateOrder order) {
  switch (order) {
    case DateOrder::kDayMonthYear: return "day-month-year";
    case DateOrder::kMonthDayYear: return "month-day-year";
    case DateOrder::kYearMonthDay: return "year-month-day";
  }
  return "?";
}

void CheckAnyText(std::string_view text, const DateConventions& conventions) {
  CalendarDate date;
  const bool date_read = ParseDateText(text, conventions, date);
  if (date_read && !IsRealDate(date)) {
    fuzz::Fail("%s read as %d-%d-%d (%s)", fuzz::Show(text).c_str(), date.year, date.month, date.day,
               OrderName(conventions.order));
  }
  if (date_read && text.empty()) fuzz::Fail("an empty text read as a date");
  TimeOfDay time;
  const bool time_read = ParseTimeText(text, conventions, time);
  if (time_read && !IsRealTime(time)) {
    fuzz::Fail("%s read as %d:%d:%d (%s)", fuzz::Show(text).c_str(), time.hour, time.minute, time.second,
               OrderName(conventions.order));
  }
  if (time_read && text.empty()) fuzz::Fail("an empty text read as a time");
}

// A date and time written the way the conventions write them must read back.
void CheckRoundTrip(fuzz::Input& input, const DateConventions& conventions) {
  if (!IsPunct(conventions.date_separator) || !IsPunct(conventions.time_separator)) return;
  const int year = 100 + (input.Byte() << 8 | input.Byte()) % 9900;
  const int month = 1 + input.Byte() % 12;
  const int day = 1 + input.Byte() % DaysInMonth(year, month);
  const int hour = input.Byte() % 24;
  const int minute = input.Byte() % 60;
  const int second = input.Byte() % 60;

  const char d = conventions.date_separator;
  char date_text[32];
  switch (conventions.order) {
    case DateOrder::kDayMonthYear: std::snprintf(date_text, sizeof date_text, "%02d%c%02d%c%04d", day, d, month, d, year); break;
    case DateOrder::kMonthDayYear: std::snprintf(date_text, sizeof date_text, "%02d%c%02d%c%04d", month, d, day, d, year); break;
    case DateOrder::kYearMonthDay: std::snprintf(date_text, sizeof date_text, "%04d%c%02d%c%02d", year, d, month, d, day); break;
  }
  char time_text[16];
  const char t = conventions.time_separator;
  std::snprintf(time_text, sizeof time_text, "%02d%c%02d%c%02d", hour, t, minute, t, second);
  const std::string both = std::string(date_text) + " " + time_text;

  for (const std::string& text : {std::string(date_text), both}) {
    CalendarDate date;
    if (!ParseDateText(text, conventions, date) || date.year != year || date.month != month || date.day != day) {
      fuzz::Fail("date %s not read back (%s)", fuzz::Show(text).c_str(), OrderName(conventions.order));
    }
  }
  for (const std::string& text : {std::string(time_text), both}) {
    TimeOfDay time;
    if (!ParseTimeText(text, conventions, time) || time.hour != hour || time.minute != minute ||
        time.second != second) {
      fuzz::Fail("time %s not read back (%s)", fuzz::Show(text).c_str(), OrderName(conventions.order));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::QuietConsole();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  fuzz::Input input{data, size};
  DateConventions conventions;
  const uint8_t setup = input.Byte();
  conventions.order = static_cast<DateOrder>(setup % 3);
  // Mostly the separators that locales use, sometimes any byte at all.
  static constexpr std::string_view kDateSeparators = "/.-/";
  static constexpr std::string_view kTimeSeparators = ":.::";
  const uint8_t date_separator = input.Byte();
  const uint8_t time_separator = input.Byte();
  conventions.date_separator = setup & 0x10 ? static_cast<char>(date_separator)
                                            : kDateSeparators[date_separator % kDateSeparators.size()];
  conventions.time_separator = setup & 0x20 ? static_cast<char>(time_separator)
                                            : kTimeSeparators[time_separator % kTimeSeparators.size()];
  switch (setup >> 2 & 3) {
    case 0: break;
    case 1:
      conventions.months = kGermanMonths;
      conventions.abbrev_months = kGermanAbbrev;
      conventions.am = "vorm.";
      conventions.pm = "nachm.";
      break;
    case 2:
      conventions.months = kFrenchMonths;
      conventions.abbrev_months = kFrenchAbbrev;
      break;
    default:
      conventions.am = "AM";
      conventions.pm = "PM";
      break;
  }

  CheckRoundTrip(input, conventions);

  const std::string_view text = input.Rest();
  CheckAnyText(text, conventions);
  // Each piece on its own as well: a short text reaches the corner cases sooner.
  for (std::string_view piece : fuzz::SplitAt(text, '\t')) CheckAnyText(piece, conventions);
  return 0;
}
