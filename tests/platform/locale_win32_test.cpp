// The user's regional settings as Windows states them, read back from what
// Windows itself writes with them. Run once per user locale: the test list
// sets LC_ALL, which Wine makes the user's locale, and runs them one at a
// time, since the processes on one Wine prefix share one user locale.
#include "platform/locale.h"

#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX  // the C++ library for MinGW defines it already
#define NOMINMAX
#endif
#include <windows.h>

#include <cstdlib>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "merge/date_time.h"

namespace vintrel::platform {
namespace {

std::string Narrow(std::wstring_view text, UINT codePage) {
  BOOL lost = FALSE;
  BOOL* lostFlag = codePage == CP_UTF8 ? nullptr : &lost;
  const int length = static_cast<int>(text.size());
  const int size = WideCharToMultiByte(codePage, 0, text.data(), length, nullptr, 0, nullptr, lostFlag);
  std::string narrow(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
  WideCharToMultiByte(codePage, 0, text.data(), length, narrow.data(), size, nullptr, lostFlag);
  return lost ? std::string() : narrow;
}

std::wstring Written(const SYSTEMTIME& when, bool date) {
  wchar_t buffer[128];
  const int size = date
                       ? GetDateFormatEx(LOCALE_NAME_USER_DEFAULT, DATE_SHORTDATE, &when, nullptr, buffer, 128, nullptr)
                       : GetTimeFormatEx(LOCALE_NAME_USER_DEFAULT, 0, &when, nullptr, buffer, 128);
  return size > 1 ? std::wstring(buffer, static_cast<std::size_t>(size - 1)) : std::wstring();
}

struct Expected {
  const char* locale;
  DateOrder order;
  bool twelveHour;
};

TEST(LocaleWin32Test, StampsWrittenInTheUsersPicturesAreRead) {
  const char* locale = std::getenv("LC_ALL");
  if (locale == nullptr || *locale == '\0') GTEST_SKIP() << "run by the test list with LC_ALL set";
  const Expected table[] = {
      {"en_US", DateOrder::kMonthDayYear, true},  {"de_DE", DateOrder::kDayMonthYear, false},
      {"ko_KR", DateOrder::kYearMonthDay, true},  {"zh_TW", DateOrder::kYearMonthDay, true},
      {"el_GR", DateOrder::kDayMonthYear, true},  {"hu_HU", DateOrder::kYearMonthDay, false},
      {"sv_SE", DateOrder::kYearMonthDay, false}, {"ja_JP", DateOrder::kYearMonthDay, false},
  };
  const Expected* expected = nullptr;
  for (const Expected& row : table) {
    if (std::string_view(locale).substr(0, 5) == row.locale) expected = &row;
  }
  ASSERT_NE(expected, nullptr) << locale << " is not in the table";

  const DateConventions conventions = ReadDateConventions();
  ASSERT_FALSE(conventions.datePictures.empty()) << locale;
  ASSERT_FALSE(conventions.timePictures.empty()) << locale;
  EXPECT_EQ(conventions.order, expected->order) << locale;
  bool twelveHour = false;
  for (const PictureToken& token : conventions.timePictures.front()) {
    twelveHour = twelveHour || token.field == PictureField::kHour12;
  }
  EXPECT_EQ(twelveHour, expected->twelveHour) << locale;

  // 3 January is 1 March to a reader who takes the order the wrong way round.
  const SYSTEMTIME stamps[] = {{2019, 5, 5, 24, 13, 1, 2, 0},
                               {2019, 5, 5, 24, 9, 1, 2, 0},
                               {2024, 1, 3, 3, 0, 0, 0, 0},
                               {2024, 1, 3, 3, 23, 59, 59, 0}};
  // Windows programs write their logs in UTF-8 or in the ANSI code page.
  for (UINT codePage : {static_cast<UINT>(CP_UTF8), GetACP()}) {
    for (const SYSTEMTIME& stamp : stamps) {
      const std::string date = Narrow(Written(stamp, true), codePage);
      const std::string time = Narrow(Written(stamp, false), codePage);
      if (date.empty() || time.empty()) continue;  // the code page cannot spell it
      CalendarDate readDate;
      TimeOfDay readTime;
      ASSERT_TRUE(ParseDateText(date, conventions, readDate)) << locale << " " << codePage << " \"" << date << '"';
      ASSERT_TRUE(ParseTimeText(time, conventions, readTime)) << locale << " " << codePage << " \"" << time << '"';
      EXPECT_TRUE(readDate.year == stamp.wYear && readDate.month == stamp.wMonth && readDate.day == stamp.wDay)
          << locale << " \"" << date << "\": " << readDate.year << '-' << readDate.month << '-' << readDate.day;
      EXPECT_TRUE(readTime.hour == stamp.wHour && readTime.minute == stamp.wMinute && readTime.second == stamp.wSecond)
          << locale << " \"" << time << "\": " << readTime.hour << ':' << readTime.minute << ':' << readTime.second;
    }
  }
}

}  // namespace
}  // namespace vintrel::platform

namespace vintrel::platform {
namespace {

// The calendars a user may choose, as the regional settings name them; Wine
// reports none, so the test names each.
TEST(LocaleWin32Test, CalendarsOfTheRegionalSettings) {
  struct Row {
    int calendarType;
    Calendar calendar;
    const char* text;
    const char* filterDate;
    int year, month, day;
  };
  const Row rows[] = {
      {CAL_GREGORIAN, Calendar::kGregorian, "24/5/2562", "20190524", 2562, 5, 24},
      {CAL_THAI, Calendar::kEras, "24/5/2562", "20190524", 2019, 5, 24},
      {CAL_THAI, Calendar::kEras, "24/5/2019", "20190524", 2019, 5, 24},
      {CAL_TAIWAN, Calendar::kEras, "24/5/108", "20190524", 2019, 5, 24},
      {CAL_KOREA, Calendar::kEras, "24/5/4352", "20190524", 2019, 5, 24},
      {CAL_UMALQURA, Calendar::kUmmAlQura, "19/09/40", "20190524", 2019, 5, 24},
  };
  for (const Row& row : rows) {
    DateConventions conventions;
    conventions.order = DateOrder::kDayMonthYear;
    SetCalendar(conventions, row.calendarType);
    EXPECT_EQ(conventions.calendar, row.calendar) << row.calendarType;
    CalendarDate date;
    ASSERT_TRUE(ParseDateText(row.text, conventions, date)) << row.text;
    CalendarDate day;
    ASSERT_TRUE(ReadFilterDate(row.filterDate, day));
    PreferReadingNear(date, day);
    EXPECT_TRUE(date.year == row.year && date.month == row.month && date.day == row.day)
        << row.calendarType << " " << row.text << ": " << date.year << '-' << date.month << '-' << date.day;
  }
}

}  // namespace
}  // namespace vintrel::platform
