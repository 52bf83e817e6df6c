/*
 * Checks the date and time text parsers against tables of texts and the results they should give,
 * under day-month-year, month-day-year and year-month-day conventions. Each row holds a text,
 * whether it should parse, and the expected fields. CheckDates and CheckTimes run the rows and
 * compare the fields only when parsing succeeds. An exhaustive loop covers every two-digit
 * hh:mm:ss text. The last test shows PreferReadingNear swapping day and month of a date that reads
 * both ways, toward a date read by ReadFilterDate.
 */
#include "merge/date_time.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/locale.h"
#include "support/test_support.h"
#include "text/text_helpers.h"

namespace vintrel {
namespace {

// Sets only the order and the date separator. Every other member keeps whatever default
// DateConventions gives it, so month names and designators come only from what a test adds.
DateConventions Conventions(DateOrder order, char separator) {
  DateConventions conventions;
  conventions.order = order;
  conventions.dateSeparator = separator;
  return conventions;
}

// Day-month-year with a dot, plus full and abbreviated month names in UTF-8. The rows below show
// these names match regardless of case ("MAI", a lower-case first letter), and English names such
// as "May" and "Sep" still parse beside them.
DateConventions German() {
  DateConventions conventions = Conventions(DateOrder::kDayMonthYear, '.');
  conventions.months = {"Januar", "Februar", "M\xC3\xA4rz", "April",   "Mai",      "Juni",
                        "Juli",   "August",  "September",   "Oktober", "November", "Dezember"};
  conventions.abbrevMonths = {"Jan", "Feb", "M\xC3\xA4r", "Apr", "Mai", "Jun",
                              "Jul", "Aug", "Sep",        "Okt", "Nov", "Dez"};
  return conventions;
}

// The fields default to zero, so rejected rows need only the text and false. The fields are
// compared only when a text is expected to parse.
struct DateRow {
  const char* text;
  bool ok;
  int year = 0;
  int month = 0;
  int day = 0;
};

// Field checks run only when the parser and the row both say the text parses. A wrong accept or
// reject is then reported once, through the ok expectation, without also comparing a date the
// parser may not have filled.
void CheckDates(const DateConventions& conventions, const std::vector<DateRow>& rows) {
  for (const DateRow& row : rows) {
    // Prefilled with -1: if the parser claims success without writing a field, that field stays -1
    // and can never equal an expected value.
    CalendarDate date{-1, -1, -1};
    const bool ok = ParseDateText(row.text, conventions, date);
    EXPECT_EQ(ok, row.ok) << '"' << row.text << '"';
    if (ok && row.ok) {
      EXPECT_EQ(date.year, row.year) << row.text;
      EXPECT_EQ(date.month, row.month) << row.text;
      EXPECT_EQ(date.day, row.day) << row.text;
    }
  }
}

TEST(ParseDateTextTest, DayMonthYear) {
  // Two-digit years pivot between 29 and 30: "1.2.29" is 2029 and "1.2.30" is 1930. The separators
  // within one date must agree ("24.05/2019" fails), and spaces alone do not separate. A trailing
  // time needs at least hours and minutes, and four-digit years run from 0100 to 9999. Leap days
  // follow the Gregorian rule: 2000 and 2024 yes, 1900 and 2019 no.
  CheckDates(German(), {
                           {"24.05.2019", true, 2019, 5, 24},
                           {"24.05.2019.", true, 2019, 5, 24},
                           {" 24 . 5 . 2019 ", true, 2019, 5, 24},
                           {"24/05/2019", true, 2019, 5, 24},
                           {"24-05-2019", true, 2019, 5, 24},
                           {"2019-05-24", true, 2019, 5, 24},  // year first in any locale
                           {"24.05.19", true, 2019, 5, 24},
                           {"1.2.29", true, 2029, 2, 1},
                           {"1.2.30", true, 1930, 2, 1},
                           {"31.12.99", true, 1999, 12, 31},
                           {"05.24.2019", true, 2019, 5, 24},  // month 24 is impossible: swapped
                           {"24.05.2019 14:03:27", true, 2019, 5, 24},
                           {"24.05.2019. 14:03", true, 2019, 5, 24},
                           {"24. Mai 2019", true, 2019, 5, 24},
                           {"24 MAI 2019", true, 2019, 5, 24},
                           {"1. m\xC3\xA4rz 2020", true, 2020, 3, 1},
                           {"24-May-2019", true, 2019, 5, 24},
                           {"24 december 2019", true, 2019, 12, 24},
                           {"May 24, 2019", true, 2019, 5, 24},
                           {"Sep 1 2019", true, 2019, 9, 1},
                           {"2019-Okt-03", true, 2019, 10, 3},
                           {"29.02.2000", true, 2000, 2, 29},
                           {"29.02.2024", true, 2024, 2, 29},
                           {"01.01.0100", true, 100, 1, 1},
                           {"31.12.9999", true, 9999, 12, 31},
                           {"", false},
                           {"   ", false},
                           {"24.05", false},
                           {"24052019", false},
                           {"24.05.2019x", false},
                           {"24.05.2019 garbage", false},
                           {"24.05.2019 14", false},
                           {"24.05/2019", false},
                           {"24 05 2019", false},
                           {"24.13.2019", false},  // 13 is no month either way
                           {"13.13.2019", false},
                           {"31.04.2019", false},
                           {"29.02.1900", false},
                           {"29.02.2019", false},
                           {"0.05.2019", false},
                           {"24.0.2019", false},
                           {"24.05.10000", false},
                           {"01.01.0099", false},
                           {"24.005.2019", false},
                           {"24 Maybe 2019", false},
                           {"14:03:27", false},
                       });
}

TEST(ParseDateTextTest, MonthDayYear) {
  // Month-first conventions with '/'. A first field over 12 makes it the day, "5/6/07" reads as
  // 2007, and a trailing 12-hour time with PM is accepted after the date. February 30 and a double
  // 13 still fail.
  CheckDates(Conventions(DateOrder::kMonthDayYear, '/'), {
                                                             {"05/24/2019", true, 2019, 5, 24},
                                                             {"5/6/07", true, 2007, 5, 6},
                                                             {"24/05/2019", true, 2019, 5, 24},  // swapped
                                                             {"2019/05/24", true, 2019, 5, 24},
                                                             {"May 24, 2019", true, 2019, 5, 24},
                                                             {"5/24/2019 2:03:27 PM", true, 2019, 5, 24},
                                                             {"02/30/2019", false},
                                                             {"13/13/19", false},
                                                         });
}

TEST(ParseDateTextTest, YearMonthDay) {
  // Year-first conventions: a two-digit year leads ("19" is 2019), and a text with a dot and space
  // after each field parses. A day-first text with its four-digit year last is refused.
  CheckDates(Conventions(DateOrder::kYearMonthDay, '-'),
             {
                 {"2019-05-24", true, 2019, 5, 24},
                 {"19-05-24", true, 2019, 5, 24},
                 {"19-24-05", true, 2019, 5, 24},  // swapped
                 {"2019. 05. 24.", true, 2019, 5, 24},
                 {"24.05.2019", false},  // the year is not where this locale puts it
             });
}

TEST(ParseDateTextTest, LocaleSeparatorIsAccepted) {
  // The locale's own separator is taken from the conventions alone. '_' parses under an underscore
  // locale and fails under a dot locale, so '_' is not among the separators accepted everywhere.
  CheckDates(Conventions(DateOrder::kDayMonthYear, '_'), {{"24_05_2019", true, 2019, 5, 24}});
  CheckDates(Conventions(DateOrder::kDayMonthYear, '.'), {{"24_05_2019", false}});
}

struct TimeRow {
  const char* text;
  bool ok;
  int hour = 0;
  int minute = 0;
  int second = 0;
};

// Same pattern as CheckDates: the output is prefilled with -1, and the fields are compared only
// when both sides expect success.
void CheckTimes(const DateConventions& conventions, const std::vector<TimeRow>& rows) {
  for (const TimeRow& row : rows) {
    TimeOfDay time{-1, -1, -1};
    const bool ok = ParseTimeText(row.text, conventions, time);
    EXPECT_EQ(ok, row.ok) << '"' << row.text << '"';
    if (ok && row.ok) {
      EXPECT_EQ(time.hour, row.hour) << row.text;
      EXPECT_EQ(time.minute, row.minute) << row.text;
      EXPECT_EQ(time.second, row.second) << row.text;
    }
  }
}

TEST(ParseTimeTextTest, TwentyFourAndTwelveHourClocks) {
  DateConventions conventions = German();
  conventions.am = "vorm.";
  conventions.pm = "nachm.";
  // Times read as 24-hour unless a designator follows. 12 AM is hour 0 and 12 PM is hour 12,
  // one-letter "a" and "p" count, and the locale's designator matches regardless of case
  // ("Nachm."). A PM after hour 13 is refused. A fraction after '.' is dropped, but a fraction
  // after ',' or a bare trailing dot fails. A leading date is skipped only when a full time
  // follows it.
  CheckTimes(conventions, {
                              {"14:03:27", true, 14, 3, 27},
                              {"14:03", true, 14, 3, 0},
                              {"0:00:00", true, 0, 0, 0},
                              {"23:59:59", true, 23, 59, 59},
                              {" 8:05:09 ", true, 8, 5, 9},
                              {"14:03:27.120", true, 14, 3, 27},
                              {"2:03:27 PM", true, 14, 3, 27},
                              {"2:03:27pm", true, 14, 3, 27},
                              {"2:03 p", true, 14, 3, 0},
                              {"12:00:00 AM", true, 0, 0, 0},
                              {"12:00:00 PM", true, 12, 0, 0},
                              {"11:59:59 a", true, 11, 59, 59},
                              {"2:03 Nachm.", true, 14, 3, 0},
                              {"24.05.2019 14:03:27", true, 14, 3, 27},
                              {"24.05.2019, 14:03", true, 14, 3, 0},
                              {"", false},
                              {"14", false},
                              {"14:", false},
                              {"24:00:00", false},
                              {"14:60:00", false},
                              {"14:03:60", false},
                              {"13:00 PM", false},
                              {"14:03:27 XM", false},
                              {"14:03:27,120", false},
                              {"14:03:27.", false},
                              {"14::03", false},
                              {"114:03", false},
                              {"14:03:27:11", false},
                              {"24.05.2019", false},
                              {"24.05.2019 14", false},
                          });
}

// Every text of the form dd:dd:dd, in a 24-hour and a 12-hour convention.
TEST(ParseTimeTextTest, EveryTwoDigitTime) {
  // The second conventions add AM and PM designators. The loop shows that merely configuring them
  // leaves the 24-hour reading alone: hours 13 to 23 still parse when no designator follows.
  DateConventions twelve_hour = German();
  twelve_hour.am = "AM";
  twelve_hour.pm = "PM";
  for (const DateConventions& conventions : {German(), twelve_hour}) {
    for (int h = 0; h < 100; ++h) {
      for (int m = 0; m < 100; ++m) {
        for (int s = 0; s < 100; ++s) {
          char text[16];
          std::snprintf(text, sizeof text, "%02d:%02d:%02d", h, m, s);
          TimeOfDay time{-1, -1, -1};
          const bool ok = ParseTimeText(text, conventions, time);
          // ASSERT rather than EXPECT: with 2 × 100 × 100 × 100 = 2,000,000 texts, one fault would
          // otherwise print a failure for every affected text.
          ASSERT_EQ(ok, h <= 23 && m <= 59 && s <= 59) << text;
          if (ok) {
            ASSERT_TRUE(time.hour == h && time.minute == m && time.second == s) << text;
          }
        }
      }
    }
  }
}

TEST(ParseTimeTextTest, LocaleTimeSeparator) {
  // With '.' as the locale's time separator, dots divide hours, minutes and seconds, and a fourth
  // dotted group is a fraction that is dropped. ':' is still accepted, and a dotted time after a
  // dotted date is still found.
  DateConventions conventions = German();
  conventions.timeSeparator = '.';
  CheckTimes(conventions, {
                              {"14.03.27", true, 14, 3, 27},
                              {"14.03.27.5", true, 14, 3, 27},
                              {"14:03:27", true, 14, 3, 27},
                              {"24.05.2019 14.03", true, 14, 3, 0},
                          });
}

// A locale that reads month first meets logs written day first: a date that
// reads both ways is read the way that lies within a day of the FilterDate,
// and only then; anything else reads as the locale says.
TEST(PreferReadingNearTest, DatesThatReadBothWaysAroundDay12AndMonth12) {
  struct Row {
    const char* text;
    const char* filterDate;
    int month;
    int day;
  };
  // Traced for "02.06.2019" near 20190601: month-first gives 6 February, the swap gives 2 June,
  // one day after 1 June, so the swap wins. For "03.06.2019", 3 June is two days off, so 6 March
  // stays. The last two filter dates either fail to read or give no day near either reading, and
  // the month-first reading is kept.
  const std::vector<Row> rows = {
      {"01.06.2019", "20190601", 6, 1},    // 6 January, far off; 1 June is the day
      {"02.06.2019", "20190601", 6, 2},    // a day after midnight's day
      {"31.05.2019", "20190601", 5, 31},   // no month 31: one reading only
      {"03.06.2019", "20190601", 3, 6},    // neither reading near: the locale's
      {"06.01.2019", "20190601", 6, 1},    // the locale's reading is the day
      {"12.05.2019", "20191205", 12, 5},   // month 12 and day 12
      {"05.12.2019", "20190512", 5, 12},   // the locale's is the day: kept
      {"12.12.2019", "20191212", 12, 12},  // the same both ways
      {"11.12.2019", "20191211", 12, 11}, {"12.11.2019", "20191211", 12, 11},
      {"01.12.2019", "20191201", 12, 1},  {"2019.01.06", "20190601", 1, 6},  // year first: one order only
      {"01.06.2019", "2019061", 1, 6},                                       // no day to read near
      {"01.06.2019", "20190631", 1, 6},
  };
  const DateConventions monthFirst = Conventions(DateOrder::kMonthDayYear, '.');
  for (const Row& row : rows) {
    // SCOPED_TRACE tags every failure below with the row's text and filter date, since the rows
    // share one loop.
    SCOPED_TRACE(std::string(row.text) + " near " + row.filterDate);
    CalendarDate date;
    ASSERT_TRUE(ParseDateText(row.text, monthFirst, date));
    CalendarDate expected;
    // PreferReadingNear runs only when the filter text reads as a date. It adjusts date in place.
    if (ReadFilterDate(row.filterDate, expected)) PreferReadingNear(date, expected);
    // Every row's year is 2019, so only the month and day vary between readings.
    EXPECT_EQ(date.year, 2019);
    EXPECT_EQ(date.month, row.month);
    EXPECT_EQ(date.day, row.day);
  }
}

}  // namespace
}  // namespace vintrel
