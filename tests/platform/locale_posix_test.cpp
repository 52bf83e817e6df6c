/*
 * Checks the POSIX locale layer in four areas. It covers byte lengths of characters, how
 * AdoptUserLocale reads the locale environment variables, how date and time formats become an
 * order, separators and field pictures, and the conventions read from the C locale and a German
 * locale. test::ScopedLocale installs a locale for its scope and sets ok when the locale is
 * available. Tests that need a locale the machine lacks are skipped. Tests that change environment
 * variables or the process locale undo those changes before they end.
 */
#include "platform/locale.h"

#include <clocale>
#include <string>
#include <vector>

#include "merge/date_time.h"
#include "platform/locale_posix.h"

#include <gtest/gtest.h>

#include "support/test_support_posix.h"

namespace vintrel::platform {
namespace {

TEST(LocaleTest, OnlyMultiByteEncodingsOtherThanUtf8NeedACharacterWalk) {
  // In the locale in force at the start, each byte counts as its own character.
  EXPECT_FALSE(LocaleNeedsCharacterWalk());
  EXPECT_EQ(CharacterLength("\x81\x41", 2), 1);
  {
    // The inner scope ends the UTF-8 locale before GBK is installed.
    test::ScopedLocale utf8("en_US", "UTF-8");
    if (!utf8.ok) GTEST_SKIP() << "no en_US locale sources";
    EXPECT_FALSE(LocaleNeedsCharacterWalk());
  }
  test::ScopedLocale gbk("zh_CN", "GBK");
  if (!gbk.ok) GTEST_SKIP() << "no zh_CN locale sources";
  EXPECT_TRUE(LocaleNeedsCharacterWalk());
  // Under GBK the two-byte pair counts as one character of length 2, while a plain ASCII byte
  // counts as 1.
  EXPECT_EQ(CharacterLength("\x81\x41z", 3), 2);
  EXPECT_EQ(CharacterLength("z\x81", 2), 1);
  EXPECT_EQ(CharacterLength("\x81", 1), 1);      // a lead byte at the end stands alone
  EXPECT_EQ(CharacterLength("\x81\x20", 2), 1);  // not a character: the blank stays a blank
}

TEST(LocaleTest, AdoptUserLocaleFallsBackToCharacterClassesAndTimes) {
  test::ScopedLocale built("de_DE", "ISO-8859-1");
  if (!built.ok) GTEST_SKIP() << "no de_DE locale sources";
  // The process is reset to the C locale first, so only the variables below decide what
  // AdoptUserLocale installs.
  std::setlocale(LC_ALL, "C");
  // A locale that does not exist for one category makes the whole adoption fail.
  setenv("LC_ALL", "", 1);
  setenv("LANG", "C", 1);
  setenv("LC_CTYPE", "de_DE.ISO-8859-1", 1);
  setenv("LC_TIME", "de_DE.ISO-8859-1", 1);
  setenv("LC_MESSAGES", "xx_NOWHERE", 1);
  // The failing LC_MESSAGES locale still yields an empty result, since it governs no dates. The
  // character and time categories keep their German setting.
  EXPECT_EQ(AdoptUserLocale(), "");
  EXPECT_STREQ(std::setlocale(LC_CTYPE, nullptr), "de_DE.ISO-8859-1");
  EXPECT_STREQ(std::setlocale(LC_TIME, nullptr), "de_DE.ISO-8859-1");
  // Unsetting the variables keeps them from leaking into later tests.
  for (const char* name : {"LC_ALL", "LANG", "LC_CTYPE", "LC_TIME", "LC_MESSAGES"}) unsetenv(name);
}

// A locale named for dates that cannot be loaded is named back, so that the
// run can say that dates are read as in the C locale.
TEST(LocaleTest, AdoptUserLocaleNamesAMissingDateLocale) {
  struct Row {
    const char* lcAll;
    const char* lcTime;
    const char* lang;
    const char* missing;
  };
  // LC_ALL overrides LC_TIME, and LC_TIME overrides LANG. A missing locale is named back only when
  // it is the one that would govern dates; all-empty variables name nothing.
  const Row rows[] = {
      {"xx_YY.UTF-8", "C", "C", "xx_YY.UTF-8"},
      {"", "xx_YY.UTF-8", "C", "xx_YY.UTF-8"},
      {"", "", "xx_YY.UTF-8", "xx_YY.UTF-8"},
      {"", "C", "xx_YY.UTF-8", ""},  // other categories only: dates are read as asked
      {"C", "xx_YY.UTF-8", "xx_YY.UTF-8", ""},
      {"", "", "", ""},
  };
  // The process locale is saved here and restored after the rows.
  const std::string before = std::setlocale(LC_ALL, nullptr);
  for (const Row& row : rows) {
    // Each row starts from the C locale so that no row inherits the previous row's state.
    std::setlocale(LC_ALL, "C");
    setenv("LC_ALL", row.lcAll, 1);
    setenv("LC_TIME", row.lcTime, 1);
    setenv("LANG", row.lang, 1);
    EXPECT_EQ(AdoptUserLocale(), row.missing) << row.lcAll << " " << row.lcTime << " " << row.lang;
  }
  for (const char* name : {"LC_ALL", "LC_TIME", "LANG"}) unsetenv(name);
  std::setlocale(LC_ALL, before.c_str());
}

TEST(LocaleTest, OrderAndSeparatorsFromTheFormats) {
  struct Row {
    const char* date_format;
    const char* time_format;
    DateOrder order;
    char date_separator;
    char time_separator;
  };
  // The order comes from which of day, month and year appears first, and %F and %D count as their
  // fixed forms. The separator is the first character after the first numeric field. Non-ASCII
  // literals, names, or "h" give no separator, and '/' and ':' are used then. Empty formats give
  // month-day-year.
  const std::vector<Row> rows = {
      {"%m/%d/%y", "%H:%M:%S", DateOrder::kMonthDayYear, '/', ':'},
      {"%d.%m.%Y", "%T", DateOrder::kDayMonthYear, '.', ':'},
      {"%Y-%m-%d", "%H.%M.%S", DateOrder::kYearMonthDay, '-', '.'},
      {"%F", "%r", DateOrder::kYearMonthDay, '-', ':'},
      {"%D", "%I:%M:%S %p", DateOrder::kMonthDayYear, '/', ':'},
      {"%Y. %m. %d.", "%H:%M:%S", DateOrder::kYearMonthDay, '.', ':'},
      {"%e/%m/%Y", "%Hh%M", DateOrder::kDayMonthYear, '/', ':'},
      {"%Y\xE5\xB9\xB4%m\xE6\x9C\x88%d\xE6\x97\xA5", "%H\xE6\x99\x82%M", DateOrder::kYearMonthDay, '/', ':'},
      {"%a %d %b %Y", "%I:%M:%S %p", DateOrder::kDayMonthYear, '/', ':'},
      {"", "", DateOrder::kMonthDayYear, '/', ':'},
  };
  for (const Row& row : rows) {
    const DateConventions conventions = ConventionsFromFormats(row.date_format, row.time_format);
    EXPECT_EQ(conventions.order, row.order) << row.date_format;
    EXPECT_EQ(conventions.dateSeparator, row.date_separator) << row.date_format;
    EXPECT_EQ(conventions.timeSeparator, row.time_separator) << row.time_format;
  }
}

// Formats become pictures token by token; %r is the locale's 12-hour format.
TEST(LocaleTest, PicturesFromTheFormats) {
  using F = PictureField;
  struct Row {
    const char* format;
    const char* ampm_format;
    std::vector<PictureToken> picture;
  };
  // Literal runs between fields stay whole, including non-ASCII bytes and trailing blanks. %r
  // expands through the second argument, and %T expands to hour, minute and second. %% becomes a
  // literal "%", and %Ey reads as a year. %X gives kUnreadable, and an empty format gives an empty
  // picture.
  const std::vector<Row> rows = {
      {"%d.%m.%Y", "", {{F::kDay, ""}, {F::kLiteral, "."}, {F::kMonth, ""}, {F::kLiteral, "."}, {F::kYear, ""}}},
      {"%Y\xE5\xB9\xB4%m\xE6\x9C\x88%d\xE6\x97\xA5",
       "",
       {{F::kYear, ""},
        {F::kLiteral, "\xE5\xB9\xB4"},
        {F::kMonth, ""},
        {F::kLiteral, "\xE6\x9C\x88"},
        {F::kDay, ""},
        {F::kLiteral, "\xE6\x97\xA5"}}},
      {"%p %I\xEC\x8B\x9C %M\xEB\xB6\x84 %S\xEC\xB4\x88",
       "",
       {{F::kDesignator, ""},
        {F::kLiteral, " "},
        {F::kHour12, ""},
        {F::kLiteral, "\xEC\x8B\x9C "},
        {F::kMinute, ""},
        {F::kLiteral, "\xEB\xB6\x84 "},
        {F::kSecond, ""},
        {F::kLiteral, "\xEC\xB4\x88"}}},
      {"%r",
       "%l:%M %P",
       {{F::kHour12, ""}, {F::kLiteral, ":"}, {F::kMinute, ""}, {F::kLiteral, " "}, {F::kDesignator, ""}}},
      {"%T%%",
       "",
       {{F::kHour24, ""},
        {F::kLiteral, ":"},
        {F::kMinute, ""},
        {F::kLiteral, ":"},
        {F::kSecond, ""},
        {F::kLiteral, "%"}}},
      {"%a %e %b %Ey",
       "",
       {{F::kWeekday, ""},
        {F::kLiteral, " "},
        {F::kDay, ""},
        {F::kLiteral, " "},
        {F::kMonthName, ""},
        {F::kLiteral, " "},
        {F::kYear, ""}}},
      {"%X %Z", "", {{F::kUnreadable, ""}, {F::kLiteral, " "}, {F::kZone, ""}}},
      {"", "", {}},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(PictureFromFormat(row.format, row.ampm_format), row.picture) << row.format;
  }
}

// The conventions as the C and a German locale state them, and dates read in them.
TEST(LocaleTest, ConventionsOfRealLocales) {
  // True only when the text parses and year, month and day all match.
  auto reads = [](const DateConventions& conventions, const char* text, int year, int month, int day) {
    CalendarDate date;
    return ParseDateText(text, conventions, date) && date.year == year && date.month == month && date.day == day;
  };
  // The C locale is set before ReadDateConventions so that the expected English values hold.
  std::setlocale(LC_ALL, "C");
  const DateConventions c = ReadDateConventions();
  EXPECT_EQ(c.order, DateOrder::kMonthDayYear);
  EXPECT_EQ(c.dateSeparator, '/');
  EXPECT_EQ(c.timeSeparator, ':');
  EXPECT_EQ(c.am, "AM");
  // months is indexed from 0, so index 4 holds the fifth month.
  EXPECT_EQ(c.months[4], "May");
  // The two-digit year 19 is read as 2019.
  EXPECT_TRUE(reads(c, "05/24/19", 2019, 5, 24));
  EXPECT_TRUE(reads(c, "24 May 2019", 2019, 5, 24));

  DateConventions german;
  {
    test::ScopedLocale built("de_DE", "UTF-8");
    if (!built.ok) GTEST_SKIP() << "no de_DE locale sources";
    // The conventions are copied out inside the scope, so they stay valid after the German locale
    // is removed.
    german = ReadDateConventions();
  }
  EXPECT_EQ(german.order, DateOrder::kDayMonthYear);
  EXPECT_EQ(german.dateSeparator, '.');
  EXPECT_EQ(german.months[4], "Mai");
  EXPECT_TRUE(reads(german, "24. Mai 2019", 2019, 5, 24));
  EXPECT_TRUE(reads(german, "24.05.2019", 2019, 5, 24));
  // A month name with non-ASCII UTF-8 bytes is matched and read as month 3.
  EXPECT_TRUE(reads(german, "3. M\xC3\xA4rz 2020", 2020, 3, 3));
}

}  // namespace
}  // namespace vintrel::platform
