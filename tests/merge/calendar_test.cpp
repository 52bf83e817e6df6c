// Dates written in the calendar of the user's format, read near the
// FilterDate; the conventions stand for the regional settings (Wine reports
// no calendar of its own).
#include "merge/calendar.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "merge/date_time.h"

namespace vintrel {
namespace {

using platform::Calendar;
using platform::Era;
using platform::PictureField;
using platform::PictureToken;

PictureToken Field(PictureField field) { return {field, {}}; }
PictureToken Text(const char* literal) { return {PictureField::kLiteral, literal}; }

DateConventions Conventions(Calendar calendar, std::vector<Era> eras, platform::Picture picture) {
  DateConventions conventions;
  conventions.order = platform::DateOrder::kDayMonthYear;
  conventions.calendar = calendar;
  conventions.eras = std::move(eras);
  conventions.datePictures = {std::move(picture)};
  return conventions;
}

TEST(CalendarTest, YearsOfTheUsersCalendarAreReadNearTheFilterDate) {
  const auto d = Field(PictureField::kDay);
  const auto m = Field(PictureField::kMonth);
  const auto y = Field(PictureField::kYear);
  const auto g = Field(PictureField::kEra);
  // th-TH: d/M/yyyy in Buddhist years (glibc's th_TH: %d/%m/%Ey).
  const DateConventions thai =
      Conventions(Calendar::kEras, {{"\xE0\xB8\x9E.\xE0\xB8\xA8.", "", -542, 1, 1}}, {d, Text("/"), m, Text("/"), y});
  // ar-SA: dd/MM/yy in the Umm al-Qura calendar.
  const DateConventions saudi = Conventions(Calendar::kUmmAlQura, {}, {d, Text("/"), m, Text("/"), y});
  // ja-JP with the Japanese calendar: the era's name before its year.
  const std::vector<Era> japaneseEras = {{"\xE5\xB9\xB3\xE6\x88\x90", "", 1989, 1, 1},   // 平成
                                         {"\xE4\xBB\xA4\xE5\x92\x8C", "", 2019, 1, 1}};  // 令和
  const DateConventions japanese = Conventions(Calendar::kEras, japaneseEras, {g, y, Text("/"), m, Text("/"), d});
  const DateConventions japaneseLong =
      Conventions(Calendar::kEras, japaneseEras,
                  {g, y, Text("\xE5\xB9\xB4"), m, Text("\xE6\x9C\x88"), d, Text("\xE6\x97\xA5")});  // 年 月 日
  // zh-TW with the Taiwan calendar.
  const DateConventions taiwan =
      Conventions(Calendar::kEras, {{"\xE4\xB8\xAD\xE8\x8F\xAF\xE6\xB0\x91\xE5\x9C\x8B", "", 1912, 1, 1}},  // 中華民國
                  {y, Text("/"), m, Text("/"), d});
  struct Row {
    const char* locale;
    const DateConventions* conventions;
    const char* text;
    const char* filterDate;  // "" for none
    int year, month, day;
  };
  const std::vector<Row> rows = {
      {"th-TH", &thai, "24/5/2562", "20190524", 2019, 5, 24},
      {"th-TH", &thai, "25/05/2562", "20190524", 2019, 5, 25},  // past midnight
      {"th-TH", &thai, "24/5/2019", "20190524", 2019, 5, 24},   // Gregorian years read as before
      {"th-TH", &thai, "24/5/2562", "", 2562, 5, 24},
      {"th-TH", &thai, "24/5/2562", "20200101", 2562, 5, 24},   // neither near: as written
      {"th-TH", &thai, "24.05.2562", "20190524", 2019, 5, 24},  // the lenient reading too
      {"ar-SA", &saudi, "19/09/40", "20190524", 2019, 5, 24},   // 19 Ramadan 1440
      {"ar-SA", &saudi, "19/09/1440", "20190524", 2019, 5, 24},
      {"ar-SA", &saudi, "01/10/1440", "20190604", 2019, 6, 4},
      {"ar-SA", &saudi, "29/12/1440", "20190830", 2019, 8, 30},
      {"ar-SA", &saudi, "30/02/1440", "", 2018, 11, 8},  // no Gregorian reading: the calendar's
      {"ar-SA", &saudi, "19/09/2019", "20190919", 2019, 9, 19},
      {"ja-JP", &japanese,
       "\xE4\xBB\xA4\xE5\x92\x8C"
       "1/5/24",
       "20190524", 2019, 5, 24},
      {"ja-JP", &japanese,
       "\xE4\xBB\xA4\xE5\x92\x8C"
       "1/5/24",
       "", 2019, 5, 24},  // an era names no Gregorian year
      {"ja-JP", &japanese,
       "\xE5\xB9\xB3\xE6\x88\x90"
       "31/4/30",
       "20190430", 2019, 4, 30},
      {"ja-JP", &japaneseLong,
       "\xE4\xBB\xA4\xE5\x92\x8C\xE5\x85\x83\xE5\xB9\xB4"
       "5\xE6\x9C\x88"
       "24\xE6\x97\xA5",
       "20190524", 2019, 5, 24},  // 令和元年5月24日
      {"zh-TW", &taiwan, "108/5/24", "20190524", 2019, 5, 24},
      {"zh-TW", &taiwan, "108/5/24", "", 108, 5, 24},
      {"zh-TW", &taiwan, "2019/5/24", "20190524", 2019, 5, 24},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.locale) + " \"" + row.text + "\" near " + row.filterDate);
    CalendarDate date;
    ASSERT_TRUE(ParseDateText(row.text, *row.conventions, date));
    CalendarDate expected;
    if (ReadFilterDate(row.filterDate, expected)) PreferReadingNear(date, expected);
    EXPECT_EQ(date.year, row.year);
    EXPECT_EQ(date.month, row.month);
    EXPECT_EQ(date.day, row.day);
  }
  CalendarDate date;
  EXPECT_FALSE(ParseDateText("31/02/1440", saudi, date));  // Safar 1440 has 30 days
  EXPECT_FALSE(
      ParseDateText("\xE4\xBB\xA4\xE5\x92\x8C"
                    "1/13/24",
                    japanese, date));
}

// The Umm al-Qura table against the days Windows writes: the first day of
// each year of the table's range that logs are likely to carry.
TEST(CalendarTest, UmmAlQuraNewYearsDays) {
  const DateConventions saudi = Conventions(Calendar::kUmmAlQura, {}, {});
  struct Row {
    int hijriYear, year, month, day;
  };
  for (const Row& row : std::vector<Row>{
           {1318, 1900, 4, 30}, {1400, 1979, 11, 21}, {1440, 2018, 9, 11}, {1445, 2023, 7, 19}, {1500, 2076, 11, 28}}) {
    CalendarDate date;
    ASSERT_TRUE(CalendarToGregorian(saudi, -1, row.hijriYear, 4, 1, 1, date)) << row.hijriYear;
    EXPECT_TRUE(date.year == row.year && date.month == row.month && date.day == row.day)
        << row.hijriYear << ": " << date.year << '-' << date.month << '-' << date.day;
  }
  CalendarDate date;
  EXPECT_FALSE(CalendarToGregorian(saudi, -1, 1317, 4, 12, 1, date));
  EXPECT_FALSE(CalendarToGregorian(saudi, -1, 1501, 4, 1, 1, date));
}

}  // namespace
}  // namespace vintrel
