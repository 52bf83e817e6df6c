#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vintrel::platform {

/// Makes the user's locale (from the environment) the process locale; when
/// that fails, tries the character classes and the time conventions alone.
/// Returns the name of the locale that the environment names for dates when
/// it cannot be loaded (dates are then read as in the C locale); else "".
std::string AdoptUserLocale();

/// Order of day, month and year in the user's short date format.
enum class DateOrder { kDayMonthYear, kMonthDayYear, kYearMonthDay };

/// What one token of a date or time picture stands for.
enum class PictureField : uint8_t {
  kLiteral,     // `text`, as written
  kDay,         // 1-31, one or two digits
  kMonth,       // 1-12, one or two digits
  kMonthName,   // a full or abbreviated month name
  kYear,        // one to four digits; one or two take a century
  kHour24,      // 0-23
  kHour12,      // 1-12, made 0-23 by a designator
  kMinute,      // 0-59
  kSecond,      // 0-59
  kCentury,     // the year's hundreds, 0-99, of a picture that writes them apart
  kEra,         // an era's name, of a calendar with eras
  kDesignator,  // the AM or PM designator
  kWeekday,     // a weekday's name, passed over
  kZone,        // a zone's name or offset ("UTC", "+0100"), passed over
  kUnreadable,  // eras and the like: the picture reads nothing
};

struct PictureToken {
  PictureField field = PictureField::kLiteral;
  std::string text;        // the literal; empty for every other field
  bool altDigits = false;  // a number written in the locale's own digits

  bool operator==(const PictureToken&) const = default;
};

/// The tokens of one picture in the order in which it writes them. A picture
/// with an unreadable token still tells the order of the fields.
using Picture = std::vector<PictureToken>;

/// What the years of a calendar other than the Gregorian one count.
enum class Calendar : uint8_t {
  kGregorian,
  kEras,       // years of eras: Buddhist, Taiwan, Japanese, Korean
  kUmmAlQura,  // the Umm al-Qura calendar: years, months and days of its own
};

/// An era of a calendar: its year `offset` is Gregorian year `startYear`,
/// and its years run with the Gregorian ones (`direction` 1) or against them.
struct Era {
  std::string name;      // as dates write it ("\xE4\xBB\xA4\xE5\x92\x8C", 令和); may be empty
  std::string ansiName;  // the same in the ANSI code page, where that spells it otherwise
  int startYear = 1;
  int offset = 1;
  int direction = 1;
};

/// How the user's locale writes dates and times: what a reader of dates and
/// times in that locale needs to know. Texts are UTF-8 (or the locale's own
/// encoding where that is not UTF-8).
struct DateConventions {
  // The pictures the locale writes with, most used first.
  std::vector<Picture> datePictures;
  std::vector<Picture> timePictures;
  // What the lenient reading needs, taken from the pictures.
  DateOrder order = DateOrder::kMonthDayYear;
  char dateSeparator = '/';
  char timeSeparator = ':';
  std::string am;  // the designators, empty where the locale has none
  std::string pm;
  std::array<std::string, 12> months;        // full month names
  std::array<std::string, 12> abbrevMonths;  // abbreviated month names
  // The same names in the system's ANSI code page where that spells them
  // otherwise (Windows programs write their logs in it); empty elsewhere.
  std::string ansiAm;
  std::string ansiPm;
  std::array<std::string, 12> ansiMonths;
  std::array<std::string, 12> ansiAbbrevMonths;
  std::array<std::string, 7> weekdays;  // full and abbreviated weekday names
  std::array<std::string, 7> abbrevWeekdays;
  // The numbers 0-99 in the locale's own digits, where it has them.
  std::vector<std::string> altDigits;
  // The calendar the date pictures write years in, and its eras (the
  // latest last).
  Calendar calendar = Calendar::kGregorian;
  std::vector<Era> eras;
};

/// Sets the order and the two separators of `conventions` from its first
/// date and time pictures; leaves the defaults where a picture names no order.
void TakeOrderFromPictures(DateConventions& conventions);

/// The process locale's conventions (after AdoptUserLocale).
DateConventions ReadDateConventions();

/// Windows only: makes the calendar of `conventions` the one of the calendar
/// type `calendarType` (a CALID), with the system's era data. The user's
/// comes from the regional settings; tests give one where Wine has none.
void SetCalendar(DateConventions& conventions, int calendarType);

/// True when the locale's encoding has multi-byte characters whose later bytes
/// can look like ASCII (so text walks must step over whole characters).
bool LocaleNeedsCharacterWalk();

/// Length in bytes of the character that starts at `text` (at most `size`
/// bytes available); 1 for a single byte or an invalid sequence.
int CharacterLength(const char* text, std::size_t size);

}  // namespace vintrel::platform
