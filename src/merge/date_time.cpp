/*
 * Reads dates and times of day from log text. ParseDateText and ParseTimeText first try the user's
 * own pictures, then fall back to a lenient Scanner. The Scanner tries a numeric date, then three
 * forms with a month name, then a time running to the end of the text, rewinding after each form
 * that fails. A date that the user's calendar also reads keeps that reading, and PreferReadingNear
 * later chooses between readings by the day expected. DayNumber and DaysInMonth supply the day
 * arithmetic, and UserDateConventions holds the locale data, read once.
 */
#include "merge/date_time.h"

#include <cstddef>
#include <cstring>

#include "merge/calendar.h"
#include "merge/date_picture.h"
#include "platform/ascii.h"
#include "platform/locale.h"

namespace vintrel {

namespace {

constexpr std::string_view kEnglishMonths[12] = {"january", "february", "march",     "april",   "may",      "june",
                                                 "july",    "august",   "september", "october", "november", "december"};
// English names and abbreviations are accepted in every locale, beside the locale's own and ANSI
// spellings.
constexpr std::string_view kEnglishAbbrevMonths[12] = {"jan", "feb", "mar", "apr", "may", "jun",
                                                       "jul", "aug", "sep", "oct", "nov", "dec"};

bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
// Month names of other languages carry bytes above 0x7F.
bool IsWordByte(char c) { return IsAsciiLetter(c) || static_cast<unsigned char>(c) >= 0x80; }

bool EqualsNoCaseAscii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

// Abbreviations such as "janv." end in a dot that the scanner treats as a separator.
std::string_view WithoutTrailingDot(std::string_view name) {
  while (!name.empty() && name.back() == '.') name.remove_suffix(1);
  return name;
}

bool IsRealDate(int year, int month, int day) {
  return year >= 100 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 && day <= DaysInMonth(year, month);
}

// Reads a text forward; every step either consumes what it names or leaves
// the position unchanged.
struct Scanner {
  std::string_view text;
  std::size_t pos = 0;

  bool AtEnd() const { return pos >= text.size(); }
  char Peek() const { return AtEnd() ? '\0' : text[pos]; }

  std::size_t SkipBlanks() {
    std::size_t start = pos;
    while (!AtEnd() && IsBlank(text[pos])) ++pos;
    return pos - start;
  }

  // A run of digits; `digits` counts them all, the value stops growing early
  // so that long runs cannot overflow (callers refuse them by their count).
  bool Number(int& value, int& digits) {
    value = 0;
    digits = 0;
    while (!AtEnd() && IsAsciiDigit(text[pos])) {
      if (digits < 9) value = value * 10 + (text[pos] - '0');
      ++digits;
      ++pos;
    }
    return digits > 0;
  }

  bool Word(std::string_view& word) {
    std::size_t start = pos;
    while (!AtEnd() && IsWordByte(text[pos])) ++pos;
    word = text.substr(start, pos - start);
    return !word.empty();
  }

  bool Take(char c) {
    // AtEnd is checked as well because Peek gives '\0' at the end, so Take('\0') would otherwise
    // step past the text.
    if (Peek() != c || AtEnd()) return false;
    ++pos;
    return true;
  }
};

bool IsDateSeparator(char c, const DateConventions& conventions) {
  return c == '.' || c == '/' || c == '-' || c == conventions.dateSeparator;
}

// Blanks around one date separator; `separator` receives it.
bool NumericGap(Scanner& scan, const DateConventions& conventions, char& separator) {
  // When no separator follows, the position goes back to `start`, so blanks are not consumed on
  // failure.
  std::size_t start = scan.pos;
  scan.SkipBlanks();
  char c = scan.Peek();
  if (scan.AtEnd() || !IsDateSeparator(c, conventions)) {
    scan.pos = start;
    return false;
  }
  ++scan.pos;
  separator = c;
  scan.SkipBlanks();
  return true;
}

// Between the parts of a date with a month name: blanks, at most one
// separator or comma, blanks; at least something.
bool NameGap(Scanner& scan, const DateConventions& conventions) {
  std::size_t start = scan.pos;
  scan.SkipBlanks();
  char c = scan.Peek();
  if (!scan.AtEnd() && (c == ',' || IsDateSeparator(c, conventions))) ++scan.pos;
  scan.SkipBlanks();
  return scan.pos > start;
}

// Locale names lose their trailing dots because Word stops before a dot ("janv." is scanned as
// "janv"). A name that ends up empty never matches.
bool IsName(std::string_view word, std::string_view name) {
  name = WithoutTrailingDot(name);
  return !name.empty() && EqualsNoCaseAscii(word, name);
}

int MonthFromName(std::string_view word, const DateConventions& conventions) {
  for (int i = 0; i < 12; ++i) {
    if (IsName(word, conventions.months[i]) || IsName(word, conventions.abbrevMonths[i]) ||
        IsName(word, conventions.ansiMonths[i]) || IsName(word, conventions.ansiAbbrevMonths[i]) ||
        EqualsNoCaseAscii(word, kEnglishMonths[i]) || EqualsNoCaseAscii(word, kEnglishAbbrevMonths[i])) {
      return i + 1;
    }
  }
  // "Sept" is common enough to be worth the extra compare.
  if (EqualsNoCaseAscii(word, "sept")) return 9;
  return 0;
}

bool ReadMonthName(Scanner& scan, const DateConventions& conventions, int& month) {
  std::size_t start = scan.pos;
  std::string_view word;
  if (scan.Word(word)) {
    month = MonthFromName(word, conventions);
    if (month != 0) return true;
  }
  scan.pos = start;
  return false;
}

// Two digits expand to a year near 2000. Five or more digits give -1, and the date is refused.
bool YearFromNumber(int value, int digits, int& year) {
  year = FullYear(value, digits);
  return year >= 0;
}

bool FinishDate(int year, int month, int day, CalendarDate& date) {
  // A month above 12 can only be a day in the wrong place, so the two are swapped: month 13, day 5
  // becomes 13 May.
  if (month > 12) {
    int swap = month;
    month = day;
    day = swap;
  }
  if (!IsRealDate(year, month, day)) return false;
  date.year = year;
  date.month = month;
  date.day = day;
  return true;
}

bool NumericDate(Scanner& scan, const DateConventions& conventions, CalendarDate& date) {
  int n[3];
  int digits[3];
  char first_separator = '\0';
  char separator = '\0';
  if (!scan.Number(n[0], digits[0])) return false;
  if (!NumericGap(scan, conventions, first_separator)) return false;
  if (!scan.Number(n[1], digits[1])) return false;
  // Both separators must be the same character, so 12.05-2019 is no date.
  if (!NumericGap(scan, conventions, separator) || separator != first_separator) return false;
  if (!scan.Number(n[2], digits[2])) return false;

  int year = 0;
  int month = 0;
  int day = 0;
  int year_index = 2;
  int month_index = 1;
  int day_index = 0;
  // A first number of three or more digits is the year whatever the locale's order. Otherwise
  // day-month-year is the default, and month-day-year applies where the locale says so. Under
  // month-first, 05/24/19 gives month 5, day 24, year 2019.
  if (digits[0] >= 3 || conventions.order == DateOrder::kYearMonthDay) {
    year_index = 0;
    month_index = 1;
    day_index = 2;
  } else if (conventions.order == DateOrder::kMonthDayYear) {
    month_index = 0;
    day_index = 1;
  }
  // Day and month may have two digits at most. In 024/05/2019 the three-digit 024 becomes the
  // year, and 2019 is then refused as a four-digit day.
  if (digits[month_index] > 2 || digits[day_index] > 2) return false;
  if (!YearFromNumber(n[year_index], digits[year_index], year)) return false;
  month = n[month_index];
  day = n[day_index];
  CalendarDate inCalendar;
  // The calendar gets the raw year number and digit count, not the expanded year, with no era
  // named.
  const bool calendar = CalendarToGregorian(conventions, -1, n[year_index], digits[year_index], month, day, inCalendar);
  // When the numbers name no Gregorian day, only the calendar's reading is used, if it has one.
  if (!FinishDate(year, month, day, date)) {
    if (!calendar) return false;
    date = inCalendar;
    return true;
  }
  // Day and month can trade places only when the year came last, and PreferReadingNear relies on
  // this flag. A calendarYear of 0 marks that there is no calendar reading.
  date.readsBothWays = year_index == 2;
  date.calendarYear = 0;
  if (calendar) date.SetCalendarReading(inCalendar);
  return true;
}

bool NamedDate(Scanner& scan, const DateConventions& conventions, CalendarDate& date) {
  // Three forms are tried in turn, each from `start`. A form that fails part way rewinds before
  // the next one is tried.
  std::size_t start = scan.pos;
  int value = 0;
  int digits = 0;
  int month = 0;
  int day = 0;
  int year = 0;
  int year_value = 0;
  int year_digits = 0;

  // 24 May 2019, 24. Mai 2019, 24-May-2019
  if (scan.Number(value, digits) && digits <= 2 && NameGap(scan, conventions) &&
      ReadMonthName(scan, conventions, month) && NameGap(scan, conventions) && scan.Number(year_value, year_digits) &&
      YearFromNumber(year_value, year_digits, year)) {
    // FinishDate checks the day against the month, so 31 April fails here.
    return FinishDate(year, month, value, date);
  }
  scan.pos = start;

  // May 24, 2019
  if (ReadMonthName(scan, conventions, month) && NameGap(scan, conventions) && scan.Number(day, digits) &&
      digits <= 2 && NameGap(scan, conventions) && scan.Number(year_value, year_digits) &&
      YearFromNumber(year_value, year_digits, year)) {
    return FinishDate(year, month, day, date);
  }
  scan.pos = start;

  // 2019-May-24
  if (scan.Number(year_value, year_digits) && year_digits >= 3 && year_digits <= 4 && NameGap(scan, conventions) &&
      ReadMonthName(scan, conventions, month) && NameGap(scan, conventions) && scan.Number(day, digits) &&
      digits <= 2) {
    // The year-first form needs a year of three or four digits and uses it as written, without
    // FullYear.
    return FinishDate(year_value, month, day, date);
  }
  scan.pos = start;
  return false;
}

// A date at the scanner's position; on success the position stands behind it
// (and behind a closing dot).
bool ScanDate(Scanner& scan, const DateConventions& conventions, CalendarDate& date) {
  // `start` keeps any blanks before the date, so a failure leaves the position untouched. Each
  // form is tried from `first`, just behind those blanks.
  std::size_t start = scan.pos;
  scan.SkipBlanks();
  std::size_t first = scan.pos;
  if (!NumericDate(scan, conventions, date)) {
    scan.pos = first;
    if (!NamedDate(scan, conventions, date)) {
      scan.pos = start;
      return false;
    }
  }
  // A numeric date directly followed by a month name was not what it seemed.
  if (IsWordByte(scan.Peek())) {
    scan.pos = start;
    return false;
  }
  // A closing dot, as in "24.05.2019.", is taken if present; its absence is no failure.
  scan.Take('.');
  return true;
}

bool IsTimeSeparator(char c, const DateConventions& conventions) { return c == ':' || c == conventions.timeSeparator; }

bool MatchesDesignator(std::string_view text, std::string_view englishLong, char englishShort,
                       std::string_view localeDesignator, std::string_view ansiDesignator) {
  // A single letter matches only the English short form, 'a' or 'p'.
  if (text.size() == 1 && LowerAscii(text[0]) == LowerAscii(englishShort)) return true;
  if (EqualsNoCaseAscii(text, englishLong)) return true;
  return (!localeDesignator.empty() && EqualsNoCaseAscii(text, localeDesignator)) ||
         (!ansiDesignator.empty() && EqualsNoCaseAscii(text, ansiDesignator));
}

// A time of day from the scanner's position to the end of the text.
bool ScanTimeToEnd(Scanner& scan, const DateConventions& conventions, TimeOfDay& time) {
  scan.SkipBlanks();
  int hour = 0;
  int minute = 0;
  int second = 0;
  int digits = 0;
  if (!scan.Number(hour, digits) || digits > 2) return false;
  // A separator must follow the hour, so a bare number is not read as a time.
  if (scan.AtEnd() || !IsTimeSeparator(scan.Peek(), conventions)) return false;
  ++scan.pos;
  if (!scan.Number(minute, digits) || digits > 2) return false;
  // Seconds are read only when the separator is followed by a digit. In "10:30:" the colon is left
  // as the rest, which is no designator, so the time is refused.
  if (!scan.AtEnd() && IsTimeSeparator(scan.Peek(), conventions) && scan.pos + 1 < scan.text.size() &&
      IsAsciiDigit(scan.text[scan.pos + 1])) {
    ++scan.pos;
    if (!scan.Number(second, digits) || digits > 2) return false;
    // Fractions of a second do not count here.
    if (scan.Peek() == '.' && scan.pos + 1 < scan.text.size() && IsAsciiDigit(scan.text[scan.pos + 1])) {
      ++scan.pos;
      int ignored = 0;
      scan.Number(ignored, digits);
    }
  }
  scan.SkipBlanks();

  // What is left, with trailing blanks trimmed, must be a designator or nothing. "9:05 pm" gives
  // 21:05, "12:00 am" gives 0:00, and "13:00 pm" is refused.
  std::string_view rest = scan.text.substr(scan.pos);
  while (!rest.empty() && IsBlank(rest.back())) rest.remove_suffix(1);
  if (!rest.empty()) {
    bool pm = false;
    if (MatchesDesignator(rest, "pm", 'p', conventions.pm, conventions.ansiPm)) {
      pm = true;
    } else if (!MatchesDesignator(rest, "am", 'a', conventions.am, conventions.ansiAm)) {
      return false;
    }
    if (hour > 12) return false;
    hour = hour % 12 + (pm ? 12 : 0);
  }
  if (hour > 23 || minute > 59 || second > 59) return false;
  time.hour = hour;
  time.minute = minute;
  time.second = second;
  return true;
}

// Between a date and a time: an optional comma and at least one blank, or a
// comma alone.
bool DateTimeGap(Scanner& scan) {
  std::size_t start = scan.pos;
  scan.SkipBlanks();
  scan.Take(',');
  scan.SkipBlanks();
  return scan.pos > start;
}

}  // namespace

int DaysInMonth(int year, int month) {
  // The month must be 1-12, because it indexes the table directly; callers check the range first.
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Asked on every entry: the divisions only in February.
  if (month != 2) return kDays[month - 1];
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0 ? 29 : 28;
}

int FullYear(int value, int digits) {
  // Two-digit years 00-29 become 2000-2029 and 30-99 become 1930-1999, so 29 gives 2029 and 30
  // gives 1930. Three or four digits stand as written; more give -1.
  if (digits <= 2) return value < 30 ? 2000 + value : 1900 + value;
  return digits <= 4 ? value : -1;
}

const DateConventions& UserDateConventions() {
  // Read from the platform on the first call and shared by every later caller.
  static const DateConventions conventions = platform::ReadDateConventions();
  return conventions;
}

bool ReadFilterDate(std::string_view filterDate, CalendarDate& day) {
  // Exactly eight digits, as year, month and day. "20240229" gives 29 February 2024, while
  // "20230229" fails because 2023 has no leap day.
  if (filterDate.size() != 8) return false;
  int value[3] = {0, 0, 0};
  const std::size_t ends[3] = {4, 6, 8};
  std::size_t at = 0;
  for (int part = 0; part < 3; ++part) {
    for (; at < ends[part]; ++at) {
      if (!IsAsciiDigit(filterDate[at])) return false;
      value[part] = value[part] * 10 + (filterDate[at] - '0');
    }
  }
  if (value[0] < 100 || !IsRealDate(value[0], value[1], value[2])) return false;
  day = CalendarDate{value[0], value[1], value[2]};
  return true;
}

int64_t DayNumber(const CalendarDate& date) {
  // Counted from March, so that the leap day ends the year.
  const int64_t year = date.year - (date.month <= 2 ? 1 : 0);
  const int64_t month = (date.month + 9) % 12;
  // So 2000-02-29 gives 730484 and 2000-03-01 gives 730485: the leap day counts as the last day of
  // 1999.
  return 365 * year + year / 4 - year / 100 + year / 400 + (153 * month + 2) / 5 + date.day - 1;
}

void PreferReadingNear(CalendarDate& date, const CalendarDate& expected) {
  const auto distance = [&](const CalendarDate& d) {
    const int64_t days = DayNumber(d) - DayNumber(expected);
    return days < 0 ? -days : days;
  };
  // The calendar reading wins only when the Gregorian reading is more than a day from `expected`
  // and the calendar reading is within a day of it.
  if (date.calendarYear != 0) {
    const CalendarDate inCalendar{date.calendarYear, date.calendarMonth, date.calendarDay};
    if (distance(date) > 1 && distance(inCalendar) <= 1) {
      date = inCalendar;
      return;
    }
  }
  // A swap is tried only when the year came last, the day could be a month, and the swap would
  // change something. For example, 4 March read from 04/03/2024 with 3 April expected is 30 days
  // off. The swapped reading is 0 days off, so it replaces the first.
  if (!date.readsBothWays || date.day > 12 || date.day == date.month) return;
  if (!IsRealDate(date.year, date.day, date.month)) return;
  const CalendarDate other{date.year, date.day, date.month, true};
  if (distance(date) > 1 && distance(other) <= 1) date = other;
}

bool ParseDateText(std::string_view text, const DateConventions& conventions, CalendarDate& date) {
  // The user's own pictures first; what they do not read, the lenient
  // scan below may still read.
  for (const platform::Picture& picture : conventions.datePictures) {
    if (ReadDateByPicture(text, picture, conventions, date)) return true;
  }
  Scanner scan{text};
  CalendarDate found;
  // The date must begin the text; only blanks may come before it.
  if (!ScanDate(scan, conventions, found)) return false;
  std::size_t after_date = scan.pos;
  scan.SkipBlanks();
  if (!scan.AtEnd()) {
    // Whatever follows the date must be a time of day.
    scan.pos = after_date;
    TimeOfDay ignored;
    // The position goes back to just behind the date, so that DateTimeGap sees the blanks. The
    // time is only checked, not returned.
    if (!DateTimeGap(scan) || !ScanTimeToEnd(scan, conventions, ignored)) return false;
  }
  date = found;
  return true;
}

bool ParseTimeText(std::string_view text, const DateConventions& conventions, TimeOfDay& time) {
  // Nearly every log line carries "hh:mm:ss"; read by hand, it costs a tenth
  // of the scan, which gives the same fields for it.
  if (text.size() == 8 && text[2] == ':' && text[5] == ':' && IsAsciiDigit(text[0]) && IsAsciiDigit(text[1]) &&
      IsAsciiDigit(text[3]) && IsAsciiDigit(text[4]) && IsAsciiDigit(text[6]) && IsAsciiDigit(text[7])) {
    // For example, "07:05:09" gives 7, 5 and 9. A text like "25:00:00" fails here and falls
    // through to the pictures and the scan, which refuse it as well.
    const int hour = (text[0] - '0') * 10 + (text[1] - '0');
    const int minute = (text[3] - '0') * 10 + (text[4] - '0');
    const int second = (text[6] - '0') * 10 + (text[7] - '0');
    if (hour <= 23 && minute <= 59 && second <= 59) {
      time.hour = hour;
      time.minute = minute;
      time.second = second;
      return true;
    }
  }
  for (const platform::Picture& picture : conventions.timePictures) {
    if (ReadTimeByPicture(text, picture, conventions, time)) return true;
  }
  Scanner scan{text};
  TimeOfDay found;
  if (!ScanTimeToEnd(scan, conventions, found)) {
    scan.pos = 0;
    CalendarDate ignored;
    // A time that does not begin the text may still follow a date, which is skipped before the
    // time is read.
    if (!ScanDate(scan, conventions, ignored) || !DateTimeGap(scan) || !ScanTimeToEnd(scan, conventions, found)) {
      return false;
    }
  }
  time = found;
  return true;
}

void TakeDesignatorBehindSubSecond(std::string_view timeText, std::string_view subSecondText,
                                   const DateConventions& conventions, TimeOfDay& time) {
  // This applies only when the sub-second text is digits followed by text without digits, as "250
  // PM" leaves "PM". That rest is joined to the time text with a blank, as "11:30:05 PM", and read
  // again. On success the time becomes 23:30:05; otherwise it stays as it was.
  std::size_t at = 0;
  while (at < subSecondText.size() && IsAsciiDigit(subSecondText[at])) ++at;
  if (at == 0) return;
  std::string_view rest = subSecondText.substr(at);
  while (!rest.empty() && IsBlank(rest.front())) rest.remove_prefix(1);
  if (rest.empty()) return;
  for (char c : rest) {
    if (IsAsciiDigit(c)) return;
  }
  char joined[128];
  // If the joined text would not fit the 128-byte stack buffer, the time is left unchanged, so
  // nothing is allocated.
  if (timeText.size() + 1 + rest.size() > sizeof joined) return;
  std::memcpy(joined, timeText.data(), timeText.size());
  joined[timeText.size()] = ' ';
  std::memcpy(joined + timeText.size() + 1, rest.data(), rest.size());
  TimeOfDay read;
  if (ParseTimeText(std::string_view(joined, timeText.size() + 1 + rest.size()), conventions, read)) time = read;
}

}  // namespace vintrel
