#include "merge/date_picture.h"

#include <cstddef>

#include "merge/calendar.h"
#include "platform/ascii.h"

namespace vintrel {

namespace {

using platform::Picture;
using platform::PictureField;
using platform::PictureToken;

constexpr std::string_view kEnglishMonths[12] = {"january", "february", "march",     "april",   "may",      "june",
                                                 "july",    "august",   "september", "october", "november", "december"};

// Length of the blank that starts at `at`: ASCII blanks, and the no-break
// spaces (U+00A0, U+202F) that some locales put into their pictures.
std::size_t BlankLength(std::string_view text, std::size_t at) {
  if (at >= text.size()) return 0;
  const char c = text[at];
  if (c == ' ' || c == '\t') return 1;
  if (text.substr(at, 2) == "\xC2\xA0") return 2;
  if (text.substr(at, 3) == "\xE2\x80\xAF") return 3;
  return 0;
}

std::size_t SkipBlanks(std::string_view text, std::size_t at) {
  for (std::size_t length = BlankLength(text, at); length > 0; length = BlankLength(text, at)) at += length;
  return at;
}

bool StartsWithNoCase(std::string_view text, std::size_t at, std::string_view start) {
  if (start.empty() || text.size() - at < start.size()) return false;
  for (std::size_t i = 0; i < start.size(); ++i) {
    if (LowerAscii(text[at + i]) != LowerAscii(start[i])) return false;
  }
  return true;
}

bool MatchLiteral(std::string_view text, std::size_t& at, std::string_view literal) {
  std::size_t i = 0;
  while (i < literal.size()) {
    const std::size_t blank = BlankLength(literal, i);
    if (blank > 0) {
      i += blank;
      at = SkipBlanks(text, at);
      continue;
    }
    if (at >= text.size() || LowerAscii(text[at]) != LowerAscii(literal[i])) return false;
    ++at;
    ++i;
  }
  return true;
}

bool ReadNumber(std::string_view text, std::size_t& at, int maxDigits, int& value, int& digits) {
  // Some pictures pad a field with a blank (" 5" for the day).
  at = SkipBlanks(text, at);
  value = 0;
  digits = 0;
  while (digits < maxDigits && at < text.size() && IsAsciiDigit(text[at])) {
    value = value * 10 + (text[at] - '0');
    ++digits;
    ++at;
  }
  return digits > 0;
}

// A number of a field the locale writes in its own digits (Persian, Myanmar,
// Chinese numerals): the longest of its numbers 0-99 at `at`; ASCII digits
// where it has none or the text has them. Counts as two digits.
bool ReadFieldNumber(std::string_view text, std::size_t& at, const PictureToken& token,
                     const DateConventions& conventions, int maxDigits, int& value, int& digits) {
  if (token.altDigits && !conventions.altDigits.empty()) {
    const std::size_t start = SkipBlanks(text, at);
    std::size_t length = 0;
    for (std::size_t i = 0; i < conventions.altDigits.size(); ++i) {
      const std::string& number = conventions.altDigits[i];
      if (number.size() > length && text.substr(start).starts_with(number)) {
        length = number.size();
        value = static_cast<int>(i);
      }
    }
    if (length > 0) {
      at = start + length;
      digits = 2;
      return true;
    }
  }
  return ReadNumber(text, at, maxDigits, value, digits);
}

// A year the locale's calendar writes: digits, or the first year of an era
// written as the word for it (Japanese 元年).
bool ReadYear(std::string_view text, std::size_t& at, const PictureToken& token, const DateConventions& conventions,
              int& value, int& digits) {
  if (conventions.calendar == platform::Calendar::kEras) {
    const std::size_t start = SkipBlanks(text, at);
    if (text.substr(start).starts_with("\xE5\x85\x83")) {  // 元
      at = start + 3;
      value = 1;
      digits = 1;
      return true;
    }
  }
  return ReadFieldNumber(text, at, token, conventions, 4, value, digits);
}

// The longest of the calendar's era names at `at`.
bool ReadEra(std::string_view text, std::size_t& at, const DateConventions& conventions, int& era) {
  std::size_t length = 0;
  for (std::size_t i = 0; i < conventions.eras.size(); ++i) {
    for (const std::string& name : {conventions.eras[i].name, conventions.eras[i].ansiName}) {
      if (name.size() > length && StartsWithNoCase(text, at, name)) {
        length = name.size();
        era = static_cast<int>(i);
      }
    }
  }
  at += length;
  return length > 0;
}

// The longest of `names` at `at`; `length` grows only for a longer match.
// An abbreviation's dot ("janv.") may be left out, or be the picture's own.
void LongestName(std::string_view text, std::size_t at, std::string_view name, int index, int& found,
                 std::size_t& length) {
  for (;;) {
    if (name.size() > length && StartsWithNoCase(text, at, name)) {
      found = index;
      length = name.size();
    }
    if (name.empty() || name.back() != '.') return;
    name.remove_suffix(1);
  }
}

bool ReadMonthName(std::string_view text, std::size_t& at, const DateConventions& conventions, int& month) {
  int found = -1;
  std::size_t length = 0;
  for (int i = 0; i < 12; ++i) {
    for (std::string_view name :
         {std::string_view(conventions.months[i]), std::string_view(conventions.abbrevMonths[i]),
          std::string_view(conventions.ansiMonths[i]), std::string_view(conventions.ansiAbbrevMonths[i]),
          kEnglishMonths[i], kEnglishMonths[i].substr(0, 3)}) {
      LongestName(text, at, name, i, found, length);
    }
  }
  if (found < 0) return false;
  at += length;
  month = found + 1;
  return true;
}

// Length in bytes of the UTF-8 character that starts `text`.
std::size_t FirstCharacterLength(std::string_view text) {
  if (text.empty()) return 0;
  const auto lead = static_cast<unsigned char>(text[0]);
  const std::size_t length = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  return length <= text.size() ? length : text.size();
}

// 0 for AM, 1 for PM, -1 for neither. A picture that writes only the first
// character of a designator (Windows' "t") is read too, in UTF-8, where the
// two differ in it.
int ReadDesignator(std::string_view text, std::size_t& at, const DateConventions& conventions) {
  int found = -1;
  std::size_t length = 0;
  const std::string_view spellings[2][3] = {{conventions.am, conventions.ansiAm, "am"},
                                            {conventions.pm, conventions.ansiPm, "pm"}};
  for (int which = 0; which < 2; ++which) {
    for (std::string_view spelling : spellings[which]) {
      if (spelling.size() > length && StartsWithNoCase(text, at, spelling)) {
        found = which;
        length = spelling.size();
      }
    }
  }
  if (found < 0) {
    const std::string_view amFirst = spellings[0][0].substr(0, FirstCharacterLength(spellings[0][0]));
    const std::string_view pmFirst = spellings[1][0].substr(0, FirstCharacterLength(spellings[1][0]));
    if (amFirst != pmFirst) {
      if (StartsWithNoCase(text, at, amFirst)) {
        found = 0;
        length = amFirst.size();
      } else if (StartsWithNoCase(text, at, pmFirst)) {
        found = 1;
        length = pmFirst.size();
      }
    }
  }
  at += length;
  return found;
}

// A weekday's name: one of the locale's ("il-\xC4\xA0img\xC4\xA7a" with its
// hyphen), else letters of any script up to the next blank, digit or ASCII
// punctuation. The stamp's day says which day it is.
bool SkipWeekday(std::string_view text, std::size_t& at, const PictureToken* next, const DateConventions& conventions) {
  std::size_t length = 0;
  for (const auto* names : {&conventions.weekdays, &conventions.abbrevWeekdays}) {
    for (const std::string& name : *names) {
      if (name.size() > length && StartsWithNoCase(text, at, name)) length = name.size();
    }
  }
  if (length > 0) {
    at += length;
    return true;
  }
  const std::size_t start = at;
  while (at < text.size() && BlankLength(text, at) == 0 && !IsAsciiDigit(text[at]) && !IsAsciiPunct(text[at])) ++at;
  if (at == start) return false;
  // An abbreviation's dot ("or.", "Fr."), unless the picture writes one itself.
  if (at < text.size() && text[at] == '.' && !(next != nullptr && next->text.starts_with('.'))) ++at;
  return true;
}

// A zone's name ("UTC", "CEST") or offset ("+0100", "-05:00"). Every stamp of
// a log carries the same one, so the time is taken as written.
bool SkipZone(std::string_view text, std::size_t& at) {
  const std::size_t start = at;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
    ++at;
    while (at < text.size() && (IsAsciiDigit(text[at]) || text[at] == ':')) ++at;
    return at > start + 1;
  }
  while (at < text.size() && IsAsciiLetter(text[at])) ++at;
  return at > start;
}

struct Fields {
  int year = -1;
  int yearDigits = 0;
  int century = -1;
  int era = -1;
  int month = -1;
  int day = -1;
  int hour = -1;
  int minute = 0;
  int second = 0;
  bool twelveHour = false;
  int designator = -1;
};

bool ReadByPicture(std::string_view text, const Picture& picture, const DateConventions& conventions, Fields& fields) {
  if (picture.empty()) return false;
  std::size_t at = SkipBlanks(text, 0);
  int digits = 0;
  for (std::size_t i = 0; i < picture.size(); ++i) {
    const PictureToken& token = picture[i];
    bool ok = true;
    switch (token.field) {
      case PictureField::kLiteral: ok = MatchLiteral(text, at, token.text); break;
      case PictureField::kDay: ok = ReadFieldNumber(text, at, token, conventions, 2, fields.day, digits); break;
      case PictureField::kMonth: ok = ReadFieldNumber(text, at, token, conventions, 2, fields.month, digits); break;
      case PictureField::kMonthName: ok = ReadMonthName(text, at, conventions, fields.month); break;
      case PictureField::kYear: ok = ReadYear(text, at, token, conventions, fields.year, fields.yearDigits); break;
      case PictureField::kCentury: ok = ReadFieldNumber(text, at, token, conventions, 2, fields.century, digits); break;
      case PictureField::kEra: ok = ReadEra(text, at, conventions, fields.era); break;
      case PictureField::kHour24: ok = ReadFieldNumber(text, at, token, conventions, 2, fields.hour, digits); break;
      case PictureField::kHour12:
        ok = ReadFieldNumber(text, at, token, conventions, 2, fields.hour, digits);
        fields.twelveHour = true;
        break;
      case PictureField::kMinute: ok = ReadFieldNumber(text, at, token, conventions, 2, fields.minute, digits); break;
      case PictureField::kSecond: ok = ReadFieldNumber(text, at, token, conventions, 2, fields.second, digits); break;
      case PictureField::kDesignator:
        // A locale without designators writes nothing in their place.
        if (!conventions.am.empty() || !conventions.pm.empty()) {
          fields.designator = ReadDesignator(text, at, conventions);
          ok = fields.designator >= 0;
        }
        break;
      case PictureField::kWeekday:
        ok = SkipWeekday(text, at, i + 1 < picture.size() ? &picture[i + 1] : nullptr, conventions);
        break;
      case PictureField::kZone: ok = SkipZone(text, at); break;
      case PictureField::kUnreadable: ok = false; break;
    }
    if (!ok) return false;
  }
  return SkipBlanks(text, at) == text.size();
}

// Whether the picture writes day and month as numbers, both before the year.
bool NumbersAheadOfTheYear(const Picture& picture) {
  bool day = false;
  bool month = false;
  for (const platform::PictureToken& token : picture) {
    if (token.field == platform::PictureField::kDay) day = true;
    if (token.field == platform::PictureField::kMonth) month = true;
    if (token.field == platform::PictureField::kYear) return day && month;
  }
  return false;
}

}  // namespace

bool ReadDateByPicture(std::string_view text, const Picture& picture, const DateConventions& conventions,
                       CalendarDate& date) {
  Fields fields;
  if (!ReadByPicture(text, picture, conventions, fields) || fields.day < 0 || fields.month < 0 ||
      fields.yearDigits == 0) {
    return false;
  }
  // The year of a century the picture writes apart ("%C%y").
  if (fields.century >= 0 && fields.yearDigits <= 2) {
    fields.year += 100 * fields.century;
    fields.yearDigits = 4;
  }
  CalendarDate inCalendar;
  const bool calendar = CalendarToGregorian(conventions, fields.era, fields.year, fields.yearDigits, fields.month,
                                            fields.day, inCalendar);
  const int year = FullYear(fields.year, fields.yearDigits);
  // A date that names its era is no Gregorian date.
  if (fields.era >= 0 || fields.month < 1 || fields.month > 12 || fields.day < 1 || year < 100 || year > 9999 ||
      fields.day > DaysInMonth(year, fields.month)) {
    if (!calendar) return false;
    date = inCalendar;
    return true;
  }
  date = CalendarDate{year, fields.month, fields.day, NumbersAheadOfTheYear(picture)};
  if (calendar) date.SetCalendarReading(inCalendar);
  return true;
}

bool ReadTimeByPicture(std::string_view text, const Picture& picture, const DateConventions& conventions,
                       TimeOfDay& time) {
  Fields fields;
  if (!ReadByPicture(text, picture, conventions, fields) || fields.hour < 0) return false;
  int hour = fields.hour;
  if (fields.designator >= 0) {
    // A 24-hour field beside a designator (shn_MM's "%OH:%OM:%OS %p") says
    // the afternoon twice.
    if (hour > 12 && (fields.twelveHour || fields.designator != 1)) return false;
    if (hour <= 12) hour = hour % 12 + (fields.designator == 1 ? 12 : 0);
  } else if (fields.twelveHour && hour > 12) {
    return false;
  }
  if (hour > 23 || fields.minute > 59 || fields.second > 59) return false;
  time.hour = hour;
  time.minute = fields.minute;
  time.second = fields.second;
  return true;
}

}  // namespace vintrel
