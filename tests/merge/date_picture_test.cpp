/*
 * Checks that dates and times are read against locale pictures, which are ordered lists of fields
 * and literal text built here with MakePicture from Item values. ReadDateByPicture and
 * ReadTimeByPicture each get one picture, a text and a DateConventions holding month, weekday and
 * designator names and alternate digits. Each row states whether the whole text must match, and
 * which date or time must result. Results start at -1 so that a field a successful read left unset
 * still shows. The last test runs ParseDateText and ParseTimeText with pictures set in the
 * conventions, and also feeds them texts that no picture matches.
 */
#include "merge/date_picture.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "merge/date_time.h"

namespace vintrel {
namespace {

using platform::Picture;
using platform::PictureField;
using platform::PictureToken;

// Short aliases keep each picture in the row tables on one line.
constexpr PictureField kDay = PictureField::kDay;
constexpr PictureField kMonth = PictureField::kMonth;
constexpr PictureField kMonthName = PictureField::kMonthName;
constexpr PictureField kYear = PictureField::kYear;
constexpr PictureField kHour24 = PictureField::kHour24;
constexpr PictureField kHour12 = PictureField::kHour12;
constexpr PictureField kMinute = PictureField::kMinute;
constexpr PictureField kSecond = PictureField::kSecond;
constexpr PictureField kDesignator = PictureField::kDesignator;

// A picture from fields and literals: {kDay, ".", kMonth, ".", kYear}.
struct Item {
  // Because these constructors are implicit, a braced list can mix fields, literals and ready
  // tokens such as Alt(kYear). A field becomes a token with empty text, and a literal becomes a
  // kLiteral token holding that text.
  Item(PictureField field) : token{field, {}} {}
  Item(const char* literal) : token{PictureField::kLiteral, literal} {}
  Item(PictureToken other) : token(std::move(other)) {}
  PictureToken token;
};

// A number field in the locale's own digits (strftime's %O).
PictureToken Alt(PictureField field) { return {field, {}, true}; }

// Copies each token in list order, so the picture reads left to right as written.
Picture MakePicture(std::initializer_list<Item> items) {
  Picture picture;
  for (const Item& item : items) picture.push_back(item.token);
  return picture;
}

// Only the two designator strings are set here; every other member keeps the default it has in a
// plain DateConventions.
DateConventions WithDesignators(const char* am, const char* pm) {
  DateConventions conventions;
  conventions.am = am;
  conventions.pm = pm;
  return conventions;
}

// Rows that expect failure leave year, month and day at 0, and those values are never compared.
struct DateRow {
  const char* locale;
  Picture picture;
  const char* text;
  bool ok;
  int year = 0;
  int month = 0;
  int day = 0;
};

TEST(ReadDateByPictureTest, FieldsAndLiteralsAsWritten) {
  // One set of conventions serves every date row. Month arrays are indexed from zero: months[4]
  // "Mai" must yield month 5, and abbrevMonths[2] yields month 3. The row "1-m\xC3\xA4r-2020"
  // expects the abbreviation to match despite the lowercase first letter.
  DateConventions german;
  german.months[4] = "Mai";
  german.abbrevMonths[2] = "M\xC3\xA4r";
  const Picture bulgarian = MakePicture({kDay, ".", kMonth, ".", kYear, " \xD0\xB3."});         // г.
  const Picture arabic = MakePicture({kDay, "\xE2\x80\x8F/", kMonth, "\xE2\x80\x8F/", kYear});  // U+200F
  const Picture japanese = MakePicture({kYear, "\xE5\xB9\xB4", kMonth, "\xE6\x9C\x88", kDay, "\xE6\x97\xA5"});
  const Picture korean = MakePicture({kYear, "\xEB\x85\x84 ", kMonth, "\xEC\x9B\x94 ", kDay, "\xEC\x9D\xBC"});
  const Picture named = MakePicture({kDay, "-", kMonthName, "-", kYear});
  // Besides exact matches, the rows expect blanks around a literal to stretch or vanish, a
  // two-digit year 19 to become 2019, and English "May" to be accepted under German names. They
  // expect rejection for month 13, for 29 February in 2019, for a five-digit year, for a wrong
  // literal and for trailing text. A picture holding kUnreadable fails even when the rest would
  // fit, and an empty picture reads nothing.
  const std::vector<DateRow> rows = {
      {"bg-BG", bulgarian, "24.05.2019 \xD0\xB3.", true, 2019, 5, 24},
      {"bg-BG", bulgarian, "24.05.2019  \xD0\xB3.", true, 2019, 5, 24},
      {"bg-BG", bulgarian, "24.05.2019\xD0\xB3.", true, 2019, 5, 24},  // a blank may be left out
      {"bg-BG", bulgarian, "24.05.19 \xD0\xB3.", true, 2019, 5, 24},
      {"bg-BG", bulgarian, "24.05.2019 r.", false},
      {"bg-BG", bulgarian, "24.05.2019 \xD0\xB3. 1", false},
      {"bg-BG", bulgarian, "24.13.2019 \xD0\xB3.", false},
      {"bg-BG", bulgarian, "29.02.2019 \xD0\xB3.", false},
      {"bg-BG", bulgarian, "24.05.20190 \xD0\xB3.", false},
      {"ar-AE", arabic, "24\xE2\x80\x8F/5\xE2\x80\x8F/2019", true, 2019, 5, 24},
      {"ar-AE", arabic, "24/5/2019", false},  // the mark is part of the picture
      {"ja-JP", japanese,
       "2019\xE5\xB9\xB4"
       "5\xE6\x9C\x88"
       "24\xE6\x97\xA5",
       true, 2019, 5, 24},
      {"ja-JP", japanese,
       "2019\xE5\xB9\xB4"
       "05\xE6\x9C\x88"
       "24\xE6\x97\xA5",
       true, 2019, 5, 24},
      {"ja-JP", japanese,
       "2019\xE5\xB9\xB4"
       "05\xE6\x9C\x88"
       "24",
       false},
      {"ko-KR", korean, "2019\xEB\x85\x84 05\xEC\x9B\x94 24\xEC\x9D\xBC", true, 2019, 5, 24},
      {"de-DE", named, "24-Mai-2019", true, 2019, 5, 24},
      {"de-DE", named, "1-m\xC3\xA4r-2020", true, 2020, 3, 1},
      {"de-DE", named, "24-May-2019", true, 2019, 5, 24},
      {"de-DE", named, "24-Maybe-2019", false},
      {"zh-HK",
       MakePicture({kYear, "\xE5\xB9\xB4", kMonth, "\xE6\x9C\x88", kDay, "\xE6\x97\xA5 ", PictureField::kWeekday}),
       "2019\xE5\xB9\xB4"
       "05\xE6\x9C\x88"
       "24\xE6\x97\xA5 \xE6\x98\x9F\xE6\x9C\x9F\xE4\xBA\x94",
       true, 2019, 5, 24},
      {"ms-MY", MakePicture({PictureField::kWeekday, " ", kDay, " ", kMonthName, " ", kYear}), "Jumaat 24 May 2019",
       true, 2019, 5, 24},
      {"eu-ES", MakePicture({PictureField::kWeekday, ", ", kYear, ".eko ", kMonthName, "ren ", kDay, "a"}),
       "or., 2019.eko mayren 24a", true, 2019, 5, 24},
      {"de-DE", MakePicture({PictureField::kWeekday, ". ", kDay, ".", kMonth, ".", kYear}), "Fr. 24.05.2019", true,
       2019, 5, 24},
      {"any", MakePicture({kDay, ".", PictureField::kUnreadable, kMonth, ".", kYear}), "24.05.2019", false},
      {"none", Picture(), "24.05.2019", false},
  };
  for (const DateRow& row : rows) {
    // The -1 preset exposes any field a successful read did not set. The comparison runs only when
    // both sides report success, because a mismatch in ok is already reported on the line before.
    CalendarDate date{-1, -1, -1};
    const bool ok = ReadDateByPicture(row.text, row.picture, german, date);
    EXPECT_EQ(ok, row.ok) << row.locale << " \"" << row.text << '"';
    if (ok && row.ok) {
      EXPECT_TRUE(date.year == row.year && date.month == row.month && date.day == row.day)
          << row.locale << " \"" << row.text << "\": " << date.year << '-' << date.month << '-' << date.day;
    }
  }
}

struct TimeRow {
  const char* locale;
  Picture picture;
  DateConventions conventions;
  const char* text;
  bool ok;
  int hour = 0;
  int minute = 0;
  int second = 0;
};

TEST(ReadTimeByPictureTest, DesignatorsAndLiteralsWhereThePictureHasThem) {
  // Each conventions object differs only in its designators, so a row's outcome depends on its
  // picture and on which designator text it carries.
  const DateConventions korean = WithDesignators("\xEC\x98\xA4\xEC\xA0\x84", "\xEC\x98\xA4\xED\x9B\x84");  // 오전 오후
  const DateConventions chinese = WithDesignators("\xE4\xB8\x8A\xE5\x8D\x88", "\xE4\xB8\x8B\xE5\x8D\x88");  // 上午 下午
  DateConventions greek = WithDesignators("\xCF\x80\xCE\xBC", "\xCE\xBC\xCE\xBC");                          // πμ μμ
  greek.ansiAm = "\xF0\xEC";  // the same in code page 1253
  greek.ansiPm = "\xEC\xEC";
  const DateConventions none;
  const Picture designatorFirst = MakePicture({kDesignator, " ", kHour12, ":", kMinute, ":", kSecond});
  const Picture designatorTouching = MakePicture({kDesignator, kHour12, ":", kMinute, ":", kSecond});
  const Picture designatorLast = MakePicture({kHour12, ":", kMinute, ":", kSecond, " ", kDesignator});
  const Picture bulgarian = MakePicture({kHour24, ":", kMinute, ":", kSecond, " \xD1\x87."});  // ч.
  const Picture canadian = MakePicture({kHour24, " h ", kMinute, " min ", kSecond, " s"});
  const Picture occitan = MakePicture({kHour24, "h", kMinute, ":", kSecond});
  const Picture japanese = MakePicture({kHour24, "\xE6\x99\x82", kMinute, "\xE5\x88\x86", kSecond, "\xE7\xA7\x92"});
  const Picture noSeconds = MakePicture({kHour24, ":", kMinute});
  // For a 12-hour field, the rows expect ASCII "PM" to be accepted beside the Korean designators.
  // AM 12:00:00 must become hour 0, and PM 13 or a missing designator must fail. Among the 24-hour
  // rows, "13H01:02" shows the literal "h" matching either case, second 60 and a missing final
  // literal fail, a zone field takes "UTC" or "+0000" but not a bare "+", and a picture without
  // seconds rejects a trailing ":02".
  const std::vector<TimeRow> rows = {
      {"ko-KR", designatorFirst, korean, "\xEC\x98\xA4\xED\x9B\x84 1:01:02", true, 13, 1, 2},
      {"ko-KR", designatorFirst, korean, "\xEC\x98\xA4\xEC\xA0\x84 9:01:02", true, 9, 1, 2},
      {"ko-KR", designatorFirst, korean, "PM 1:01:02", true, 13, 1, 2},
      {"ko-KR", designatorFirst, korean, "\xEC\x98\xA4\xEC\xA0\x84 12:00:00", true, 0, 0, 0},
      {"ko-KR", designatorFirst, korean, "\xEC\x98\xA4\xED\x9B\x84 13:01:02", false},
      {"ko-KR", designatorFirst, korean, "1:01:02", false},
      {"zh-TW", designatorTouching, chinese,
       "\xE4\xB8\x8B\xE5\x8D\x88"
       "1:01:02",
       true, 13, 1, 2},
      {"zh-TW", designatorTouching, chinese,
       "\xE4\xB8\x8A\xE5\x8D\x88"
       "9:01:02",
       true, 9, 1, 2},
      {"zh-TW", designatorTouching, chinese,
       "\xE4\xB8\xAD\xE5\x8D\x88"
       "9:01:02",
       false},
      {"el-GR", designatorLast, greek, "1:01:02 \xCE\xBC\xCE\xBC", true, 13, 1, 2},
      {"el-GR", designatorLast, greek, "1:01:02 \xEC\xEC", true, 13, 1, 2},  // ANSI
      {"el-GR", designatorLast, greek, "9:01:02 \xF0\xEC", true, 9, 1, 2},
      {"el-GR", designatorLast, greek, "1:01:02 \xCE\xBC", true, 13, 1, 2},  // a one-letter "t"
      {"bg-BG", bulgarian, none, "13:01:02 \xD1\x87.", true, 13, 1, 2},
      {"bg-BG", bulgarian, none, "24:01:02 \xD1\x87.", false},
      {"fr-CA", canadian, none, "13 h 01 min 02 s", true, 13, 1, 2},
      {"fr-CA", canadian, none, "13 h 01 min 60 s", false},
      {"fr-CA", canadian, none, "13 h 01 min 02", false},
      {"oc-FR", occitan, none, "13h01:02", true, 13, 1, 2},
      {"oc-FR", occitan, none, "13H01:02", true, 13, 1, 2},
      {"ja-JP", japanese, none,
       "09\xE6\x99\x82"
       "01\xE5\x88\x86"
       "02\xE7\xA7\x92",
       true, 9, 1, 2},
      {"sv-SE", noSeconds, none, "13:01", true, 13, 1, 0},
      {"zh-SG", MakePicture({kHour24, ":", kMinute, ":", kSecond, " ", PictureField::kZone}), none, "13:01:02 UTC",
       true, 13, 1, 2},
      {"nb-NO", MakePicture({"kl. ", kHour24, ".", kMinute, " ", PictureField::kZone}), none, "kl. 13.01 +0000", true,
       13, 1, 0},
      {"nb-NO", MakePicture({"kl. ", kHour24, ".", kMinute, " ", PictureField::kZone}), none, "kl. 13.01 +", false},
      {"sv-SE", noSeconds, none, "13:01:02", false},
      {"any", designatorLast, none, "13:01:02", false},  // no designators, still a 12-hour clock
  };
  for (const TimeRow& row : rows) {
    // As in the date test, -1 reveals a field left unset, and values are compared only when both
    // sides agree on success.
    TimeOfDay time{-1, -1, -1};
    const bool ok = ReadTimeByPicture(row.text, row.picture, row.conventions, time);
    EXPECT_EQ(ok, row.ok) << row.locale << " \"" << row.text << '"';
    if (ok && row.ok) {
      EXPECT_TRUE(time.hour == row.hour && time.minute == row.minute && time.second == row.second)
          << row.locale << " \"" << row.text << "\": " << time.hour << ':' << time.minute << ':' << time.second;
    }
  }
}

// Weekday names with their own punctuation, numbers in the locale's own
// digits, a century written apart, and a 24-hour clock with designators.
TEST(ReadDateByPictureTest, WeekdayNamesAndTheLocalesOwnDigits) {
  DateConventions maltese;
  // The weekday name sits at index 5, the slot these rows use for 24 May 2019, which was a Friday.
  maltese.weekdays[5] =
      "il-\xC4\xA0img\xC4\xA7"
      "a";  // il-Ġimgħa
  // Index 4 again stands for month 5, here as the abbreviation the Maltese row writes.
  maltese.abbrevMonths[4] = "Mej";
  DateConventions uyghur;
  uyghur.abbrevWeekdays[5] = "\xD8\xAC";  // ج
  DateConventions persian;
  // Builds entries 0 to 99, each as a tens digit and then a units digit, both two-byte sequences
  // starting 0xDB. For example, n = 24 gives DB B2 DB B4, which is the day written in the first
  // fa_IR row.
  for (int n = 0; n < 100; ++n) {
    persian.altDigits.push_back(std::string("\xDB") + static_cast<char>(0xB0 + n / 10) + "\xDB" +
                                static_cast<char>(0xB0 + n % 10));
  }
  // 〇 一 二 ... 十 十一 ... 廿 廿一 ... as lzh_TW writes them.
  const char* const chinese[10] = {"\xE3\x80\x87", "\xE4\xB8\x80", "\xE4\xBA\x8C", "\xE4\xB8\x89", "\xE5\x9B\x9B",
                                   "\xE4\xBA\x94", "\xE5\x85\xAD", "\xE4\xB8\x83", "\xE5\x85\xAB", "\xE4\xB9\x9D"};
  DateConventions classical;
  // Entries 0 to 29: 1 to 9 are the single digit, 10 and 20 are the tens sign alone, and 11 to 19
  // or 21 to 29 are the tens sign followed by the unit. For example, 24 gives the 廿 sign followed
  // by the digit four, with no separate zero.
  for (int n = 0; n < 30; ++n) {
    const std::string ten = n < 10 ? "" : n < 20 ? "\xE5\x8D\x81" : "\xE5\xBB\xBF";  // 十 廿
    classical.altDigits.push_back(n % 10 == 0 && n > 0 ? ten : ten + chinese[n % 10]);
  }
  classical.months[4] = "\xE4\xBA\x94\xE6\x9C\x88";  // 五月
  const PictureField kWeekday = PictureField::kWeekday;
  struct Row {
    const char* locale;
    const DateConventions* conventions;
    Picture picture;
    std::string text;
    bool ok;
  };
  // Every row must read 24 May 2019. The second fa_IR row expects plain ASCII digits to be
  // accepted in Alt fields too. The lzh_TW row reads century entry 20 and year entry 19, and
  // expects the pair to give 2019.
  const std::vector<Row> rows = {
      {"mt_MT", &maltese, MakePicture({kWeekday, ", ", kDay, " ta ", kMonthName, ", ", kYear}),
       "il-\xC4\xA0img\xC4\xA7"
       "a, 24 ta Mej, 2019",
       true},
      {"ug_CN", &uyghur, MakePicture({kWeekday, "\xD8\x8C ", kDay, "-", kMonth, "-", kYear}),  // ، (U+060C)
       "\xD8\xAC\xD8\x8C 24-05-2019", true},
      {"fa_IR", &persian, MakePicture({Alt(kYear), "/", Alt(kMonth), "/", Alt(kDay)}),
       "\xDB\xB1\xDB\xB9/\xDB\xB0\xDB\xB5/\xDB\xB2\xDB\xB4", true},  // ۱۹/۰۵/۲۴
      {"fa_IR", &persian, MakePicture({Alt(kYear), "/", Alt(kMonth), "/", Alt(kDay)}), "19/05/24", true},
      {"lzh_TW", &classical,
       MakePicture({Alt(PictureField::kCentury), Alt(kYear), "\xE5\xB9\xB4", kMonthName, Alt(kDay), "\xE6\x97\xA5"}),
       "\xE5\xBB\xBF\xE5\x8D\x81\xE4\xB9\x9D\xE5\xB9\xB4\xE4\xBA\x94\xE6\x9C\x88\xE5\xBB\xBF\xE5\x9B\x9B\xE6\x97\xA5",
       true},  // 廿十九年五月廿四日
  };
  for (const Row& row : rows) {
    CalendarDate date{-1, -1, -1};
    const bool ok = ReadDateByPicture(row.text, row.picture, *row.conventions, date);
    EXPECT_EQ(ok, row.ok) << row.locale << " \"" << row.text << '"';
    if (ok && row.ok) {
      EXPECT_TRUE(date.year == 2019 && date.month == 5 && date.day == 24)
          << row.locale << " \"" << row.text << "\": " << date.year << '-' << date.month << '-' << date.day;
    }
  }

  // A 24-hour field followed by a designator: 13 PM stays 13 and 12 PM stays 12, while 13 AM must
  // fail. An hour of -1 in the list marks an expected failure.
  const DateConventions shan = WithDesignators("AM", "PM");
  const Picture dayClock = MakePicture({kHour24, ":", kMinute, ":", kSecond, " ", kDesignator});
  for (auto [text, hour] : std::vector<std::pair<const char*, int>>{
           {"13:01:02 PM", 13}, {"09:01:02 AM", 9}, {"12:01:02 PM", 12}, {"13:01:02 AM", -1}}) {
    TimeOfDay time{-1, -1, -1};
    EXPECT_EQ(ReadTimeByPicture(text, dayClock, shan, time), hour >= 0) << text;
    if (hour >= 0) {
      EXPECT_EQ(time.hour, hour) << text;
    }
  }
}

// The pictures come first; what they do not read is read as before.
TEST(ParseByPicturesTest, LenientReadingStaysTheFallback) {
  // The designators are empty, and the order and separator are set for the fallback reading.
  // Neither picture carries a month name, so "май" can only be read through months[4].
  DateConventions bulgarian = WithDesignators("", "");
  bulgarian.order = DateOrder::kDayMonthYear;
  bulgarian.dateSeparator = '.';
  bulgarian.datePictures = {MakePicture({kDay, ".", kMonth, ".", kYear, " \xD0\xB3."})};
  bulgarian.timePictures = {MakePicture({kHour24, ":", kMinute, ":", kSecond, " \xD1\x87."})};
  bulgarian.months[4] = "\xD0\xBC\xD0\xB0\xD0\xB9";  // май
  struct Row {
    const char* text;
    int year, month, day;
  };
  // The first row matches the picture, and the others must still parse: without the suffix, in ISO
  // order, as two-digit years with slashes, with a month name, and followed by a time.
  // "05.24.2019" must give 24 May because 24 cannot be a month, even though the order is day
  // first.
  for (const Row& row : std::vector<Row>{{"24.05.2019 \xD0\xB3.", 2019, 5, 24},
                                         {"24.05.2019", 2019, 5, 24},
                                         {"2019-05-24", 2019, 5, 24},
                                         {"05.24.2019", 2019, 5, 24},
                                         {"24/05/19", 2019, 5, 24},
                                         {"24 \xD0\xBC\xD0\xB0\xD0\xB9 2019", 2019, 5, 24},
                                         {"24.05.2019 13:01:02", 2019, 5, 24}}) {
    CalendarDate date;
    EXPECT_TRUE(ParseDateText(row.text, bulgarian, date) && date.year == row.year && date.month == row.month &&
                date.day == row.day)
        << row.text;
  }
  // Each text must give 13:01, including "1:01:02 PM" despite the empty designators, and a
  // fractional second.
  for (const char* text : {"13:01:02 \xD1\x87.", "13:01:02", "13:01", "1:01:02 PM", "13:01:02.5"}) {
    TimeOfDay time;
    EXPECT_TRUE(ParseTimeText(text, bulgarian, time) && time.hour == 13 && time.minute == 1) << text;
  }
  // Trailing junk, an empty string and the time suffix placed after a date must all be rejected.
  for (const char* text : {"24.05.2019 x", "", "24.05.2019 \xD1\x87."}) {
    CalendarDate date;
    EXPECT_FALSE(ParseDateText(text, bulgarian, date)) << text;
  }
}

}  // namespace
}  // namespace vintrel
