/*
 * Converts a date written in the Umm al-Qura calendar, or in a calendar of named eras, to the
 * Gregorian date. For Umm al-Qura, the month lengths from a fixed first day are summed into a day
 * number, which DateFromDayNumber turns back into a Gregorian date. CalendarToGregorian picks the
 * path from `conventions.calendar` and writes `date` only when every check passes.
 */
#include "merge/calendar.h"

#include <cstdint>

namespace vintrel {

namespace {

// The Umm al-Qura calendar by its published table: bit m of a year's mask is
// set when month m + 1 has 30 days, else it has 29. Years 1318 to 1500 AH,
// the years Windows writes in it; 1 Muharram 1318 is 30 April 1900.
constexpr int kFirstUmmAlQuraYear = 1318;
constexpr uint16_t kUmmAlQuraMonths[] = {
    0x56D, 0xB5A, 0x752, 0xF25, 0xE8A, 0xD16, 0xA56, 0xAB5, 0x6B4, 0xDA9, 0xB92, 0xB25, 0x64B, 0xA9B, 0x35A, 0x6D9,
    0x5D4, 0xDA5, 0xD4A, 0xA95, 0x536, 0x975, 0x2F4, 0x6E9, 0x6D4, 0x6A9, 0x535, 0x25D, 0x4BD, 0x9BA, 0x3B4, 0xB69,
    0xB2A, 0xA55, 0x4AD, 0xA5D, 0x2DA, 0x6D9, 0xEAA, 0xE94, 0xD2A, 0xC56, 0x4AE, 0xA6D, 0x56A, 0xD55, 0xD4A, 0xA93,
    0x52B, 0xA5B, 0x53A, 0x6B5, 0xEA9, 0xD52, 0xD29, 0xA55, 0x4AD, 0x56D, 0xAEA, 0x6E4, 0xED1, 0xDA2, 0xAAA, 0x95A,
    0x2DA, 0x5B9, 0xBB2, 0x764, 0x6C9, 0x555, 0x2AB, 0x4DB, 0xABA, 0x5B4, 0xDA9, 0xD52, 0xAA5, 0x92D, 0x26D, 0x8ED,
    0x2DA, 0xAD5, 0xAA5, 0xA4B, 0x497, 0x937, 0x2B6, 0x975, 0xD69, 0xD52, 0xC95, 0x92B, 0x25B, 0x4DB, 0x9D5, 0x5D2,
    0xDA5, 0xD4A, 0xA95, 0x54D, 0xAAD, 0x3AA, 0xBD2, 0xBC4, 0xB89, 0xA95, 0x52D, 0x5AD, 0xB6A, 0x6D4, 0xDC9, 0xD92,
    0xAA6, 0x956, 0x2AE, 0x56D, 0x36A, 0xB55, 0xAAA, 0x94D, 0x49D, 0x95D, 0x2BA, 0x5B5, 0x5AA, 0xD55, 0xA9A, 0x92E,
    0x26E, 0x55D, 0xADA, 0x6D4, 0x6A5, 0xB27, 0xA4D, 0x4AD, 0x56D, 0xB5A, 0x754, 0xF49, 0xE92, 0xD26, 0xA56, 0x356,
    0x6B5, 0xBAA, 0xB92, 0xB25, 0x68B, 0xA9B, 0x55A, 0xADA, 0x5B4, 0xDA9, 0xB52, 0xA9A, 0x536, 0x276, 0x575, 0xAF2,
    0x6D4, 0x6A9, 0x555, 0x2AD, 0x4BD, 0x9BA, 0x574, 0xB69, 0xB52, 0xA95, 0x52D, 0xA5D, 0x4DA, 0xAD9, 0x6B2, 0xE95,
    0xE2A, 0xC96, 0x92E, 0xAAD, 0x56A, 0xD65, 0xD4A,
};
// One mask per year, so the table's length alone fixes the last year that UmmAlQuraToGregorian
// accepts.
constexpr int kLastUmmAlQuraYear = kFirstUmmAlQuraYear + static_cast<int>(std::size(kUmmAlQuraMonths)) - 1;
const CalendarDate kUmmAlQuraStart{1900, 4, 30};

// Month m reads bit m - 1: a mask with bit 2 set gives month 3 thirty days.
int MonthLength(uint16_t mask, int month) { return (mask >> (month - 1)) & 1 ? 30 : 29; }

// The Gregorian day a number of days after 0001-01-01 (as DayNumber counts).
CalendarDate DateFromDayNumber(int64_t days) {
  // Counted from 1 March of year 0, as DayNumber counts.
  const int64_t era = days / 146097;
  const int64_t dayOfEra = days - era * 146097;
  // The divisions take out the leap days, so dividing by 365 gives the year within the 400-year
  // era, 0 to 399.
  const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  // Months are counted from March: 0 is March and 11 is February. Day of year 306 gives (1530 + 2)
  // / 153 = 10, January, and day 306 - 306 + 1 = 1.
  const int64_t month = (5 * dayOfYear + 2) / 153;
  CalendarDate date;
  date.day = static_cast<int>(dayOfYear - (153 * month + 2) / 5 + 1);
  date.month = static_cast<int>(month < 10 ? month + 3 : month - 9);
  // January and February close the March-based year, so they fall in the next calendar year.
  date.year = static_cast<int>(yearOfEra + era * 400 + (date.month <= 2 ? 1 : 0));
  return date;
}

bool UmmAlQuraToGregorian(int year, int month, int day, CalendarDate& date) {
  if (year < kFirstUmmAlQuraYear || year > kLastUmmAlQuraYear || month < 1 || month > 12 || day < 1) return false;
  int64_t days = DayNumber(kUmmAlQuraStart);
  // Adds all twelve months of each earlier year; for 1318 itself nothing is added.
  for (int y = kFirstUmmAlQuraYear; y < year; ++y) {
    for (int m = 1; m <= 12; ++m) days += MonthLength(kUmmAlQuraMonths[y - kFirstUmmAlQuraYear], m);
  }
  const uint16_t mask = kUmmAlQuraMonths[year - kFirstUmmAlQuraYear];
  for (int m = 1; m < month; ++m) days += MonthLength(mask, m);
  // Checked against the month's own length, so day 30 of a 29-day month fails.
  if (day > MonthLength(mask, month)) return false;
  // Day 1 is the month's first day itself: 1 Muharram 1318 gives DayNumber(kUmmAlQuraStart)
  // unchanged.
  date = DateFromDayNumber(days + day - 1);
  return true;
}

}  // namespace

bool CalendarToGregorian(const DateConventions& conventions, int era, int year, int yearDigits, int month, int day,
                         CalendarDate& date) {
  CalendarDate found;
  switch (conventions.calendar) {
    // Gregorian dates are not converted here and return false.
    case platform::Calendar::kGregorian: return false;
    case platform::Calendar::kUmmAlQura:
      // Two digits: the years of this century of the Hijra.
      if (!UmmAlQuraToGregorian(yearDigits <= 2 ? 1400 + year : year, month, day, found)) return false;
      break;
    case platform::Calendar::kEras: {
      // A negative era picks the last era in the list; an index at or past its end fails.
      if (conventions.eras.empty() || era >= static_cast<int>(conventions.eras.size())) return false;
      const platform::Era& named =
          conventions.eras[era >= 0 ? static_cast<std::size_t>(era) : conventions.eras.size() - 1];
      // With startYear 2019, offset 1 and direction 1, year 5 gives 2019 + 4 = 2023.
      found = CalendarDate{named.startYear + (year - named.offset) * named.direction, month, day};
      if (found.year < 100 || found.year > 9999 || month < 1 || month > 12 || day < 1 ||
          day > DaysInMonth(found.year, month)) {
        return false;
      }
      break;
    }
  }
  // Reached only after every check, so a false return leaves `date` as it was.
  date.year = found.year;
  date.month = found.month;
  date.day = found.day;
  return true;
}

}  // namespace vintrel
