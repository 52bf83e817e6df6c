// The date and time parsers under each date order, with assorted separators,
// month names and day-period designators: whatever they accept is a real
// calendar date or time of day, and dates and times written in the
// conventions' own ways (numbers, two-digit years, month names, the 12-hour
// clock) read back unchanged.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "merge/date_time.h"
#include "platform/locale_posix.h"

using namespace vintrel;

namespace {

using Names = std::array<std::string, 12>;

// Each table has twelve entries indexed by month minus one; LLVMFuzzerTestOneInput installs them
// into the conventions according to bits 2-3 of the setup byte.
const Names kGermanMonths{"Januar", "Februar", "M\xC3\xA4rz", "April",   "Mai",      "Juni",
                          "Juli",   "August",  "September",   "Oktober", "November", "Dezember"};
const Names kGermanAbbrev{"Jan", "Feb", "M\xC3\xA4r", "Apr", "Mai", "Jun", "Jul", "Aug", "Sep", "Okt", "Nov", "Dez"};
const Names kFrenchMonths{"janvier",
                          "f\xC3\xA9vrier",
                          "mars",
                          "avril",
                          "mai",
                          "juin",
                          "juillet",
                          "ao\xC3\xBBt",
                          "septembre",
                          "octobre",
                          "novembre",
                          "d\xC3\xA9"
                          "cembre"};
const Names kFrenchAbbrev{"janv.",
                          "f\xC3\xA9vr.",
                          "mars",
                          "avr.",
                          "mai",
                          "juin",
                          "juil.",
                          "ao\xC3\xBBt",
                          "sept.",
                          "oct.",
                          "nov.",
                          "d\xC3\xA9"
                          "c."};

// When style bit 1 is clear, or the locale has no name for the month, CheckRoundTrip writes these
// English names, so every set of conventions is expected to read them.
const char* const kEnglishMonths[12] = {"January", "February", "March",     "April",   "May",      "June",
                                        "July",    "August",   "September", "October", "November", "December"};
const char* const kEnglishAbbrev[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// 2024 is a leap year, 1900 is not (divisible by 100 but not by 400), and 2000 is (divisible by
// 400).
bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month must already be 1..12 or kDays is indexed out of range. IsRealDate tests the month
  // before calling this, and && stops at the first false test.
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// The year range 100..9999 matches the years CheckRoundTrip generates.
bool IsRealDate(const CalendarDate& date) {
  return date.year >= 100 && date.year <= 9999 && date.month >= 1 && date.month <= 12 && date.day >= 1 &&
         date.day <= DaysInMonth(date.year, date.month);
}

bool IsRealTime(const TimeOfDay& time) {
  // Second 60 is rejected, so a leap second never counts as real.
  return time.hour >= 0 && time.hour <= 23 && time.minute >= 0 && time.minute <= 59 && time.second >= 0 &&
         time.second <= 59;
}

bool IsPunct(char c) {
  // Printable ASCII other than space, digits and letters. When setup bits 0x10 or 0x20 are set,
  // the separator is a raw input byte, which may fail this test and so skip the round trip.
  return c > ' ' && c < 0x7F && !(c >= '0' && c <= '9') && !(c >= 'a' && c <= 'z') && !(c >= 'A' && c <= 'Z');
}

const char* OrderName(DateOrder order) {
  switch (order) {
    case DateOrder::kDayMonthYear: return "day-month-year";
    case DateOrder::kMonthDayYear: return "month-day-year";
    case DateOrder::kYearMonthDay: return "year-month-day";
  }
  // Reached only for a value outside the three enumerators.
  return "?";
}

// Either parser may accept the same text; each result is checked on its own. Anything accepted
// must be a real date or time, and an empty text must be rejected by both.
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

void ExpectDate(const std::string& text, const DateConventions& conventions, int year, int month, int day) {
  CalendarDate date;
  if (!ParseDateText(text, conventions, date) || date.year != year || date.month != month || date.day != day) {
    fuzz::Fail("date %s not read back as %04d-%02d-%02d (%s)", fuzz::Show(text).c_str(), year, month, day,
               OrderName(conventions.order));
  }
}

// A date and time written the way the conventions write them must read back.
void CheckRoundTrip(fuzz::Input& input, const DateConventions& conventions) {
  if (!IsPunct(conventions.dateSeparator) || !IsPunct(conventions.timeSeparator)) return;
  // Two bytes give 0..65535, the modulus 0..9899, and the offset 100..9999. For bytes 0x12 and
  // 0x34: 4660 % 9900 = 4660, so the year is 4760.
  const int year = 100 + (input.Byte() << 8 | input.Byte()) % 9900;
  const int month = 1 + input.Byte() % 12;
  // The day stays within the month: for February 2024 and byte 200, 1 + 200 % 29 = 27.
  const int day = 1 + input.Byte() % DaysInMonth(year, month);
  const int hour = input.Byte() % 24;
  const int minute = input.Byte() % 60;
  const int second = input.Byte() % 60;

  const char d = conventions.dateSeparator;
  char date_text[32];
  switch (conventions.order) {
    case DateOrder::kDayMonthYear:
      // Fields are zero-padded, so day 5, month 3, year 812 with '.' gives "05.03.0812".
      std::snprintf(date_text, sizeof date_text, "%02d%c%02d%c%04d", day, d, month, d, year);
      break;
    case DateOrder::kMonthDayYear:
      std::snprintf(date_text, sizeof date_text, "%02d%c%02d%c%04d", month, d, day, d, year);
      break;
    case DateOrder::kYearMonthDay:
      std::snprintf(date_text, sizeof date_text, "%04d%c%02d%c%02d", year, d, month, d, day);
      break;
  }
  char time_text[16];
  const char t = conventions.timeSeparator;
  std::snprintf(time_text, sizeof time_text, "%02d%c%02d%c%02d", hour, t, minute, t, second);
  // Both parsers must pick their own part out of the combined "date time" text.
  const std::string both = std::string(date_text) + " " + time_text;

  ExpectDate(date_text, conventions, year, month, day);
  ExpectDate(both, conventions, year, month, day);
  for (const std::string& text : {std::string(time_text), both}) {
    TimeOfDay time;
    if (!ParseTimeText(text, conventions, time) || time.hour != hour || time.minute != minute ||
        time.second != second) {
      fuzz::Fail("time %s not read back (%s)", fuzz::Show(text).c_str(), OrderName(conventions.order));
    }
  }

  // Style bits: 0 picks abbreviated over full names, 1 the locale's names over English, 2-3 the
  // layout, 4 the one-letter designators, 5 the locale's designators.
  const uint8_t style = input.Byte();
  // Two-digit years stand for 1930-2029.
  if (year >= 1930 && year <= 2029) {
    // year % 100 + 100 lies in 100..199, so dropping the leading "1" leaves two digits with any
    // leading zero kept: 2005 gives 105, then "05".
    const std::string short_year = std::to_string(year % 100 + 100).substr(1);
    std::string text = date_text;
    // Puts the two digits where the four were, at the front for year-first and at the end
    // otherwise: "05.03.2005" becomes "05.03.05". The year-first text is built but not checked.
    text.replace(conventions.order == DateOrder::kYearMonthDay ? 0 : text.size() - 4, 4, short_year);
    // A year first needs its four digits to be told from a day.
    if (conventions.order != DateOrder::kYearMonthDay) ExpectDate(text, conventions, year, month, day);
  }

  // Month names: English, or the locale's, full or abbreviated.
  const std::string& locale_name = style & 1 ? conventions.abbrevMonths[month - 1] : conventions.months[month - 1];
  // A std::string built here, so the reference name may bind to it for the rest of the function.
  const std::string english = style & 1 ? kEnglishAbbrev[month - 1] : kEnglishMonths[month - 1];
  const std::string& name = style & 2 && !locale_name.empty() ? locale_name : english;
  char named[64];
  // Style 0x05 (abbreviated English, layout 1) for 5 March 2024 gives "Mar 5, 2024"; layouts 2 and
  // 3 both use the dashed year-first form.
  switch (style >> 2 & 3) {
    case 0: std::snprintf(named, sizeof named, "%d %s %04d", day, name.c_str(), year); break;
    case 1: std::snprintf(named, sizeof named, "%s %d, %04d", name.c_str(), day, year); break;
    default: {
      // Between dashes an abbreviation goes without its dot.
      std::string bare = name;
      while (!bare.empty() && bare.back() == '.') bare.pop_back();
      // A dotted abbreviation such as "sept." goes in as "2024-sept-05".
      std::snprintf(named, sizeof named, "%04d-%s-%02d", year, bare.c_str(), day);
      break;
    }
  }
  ExpectDate(named, conventions, year, month, day);

  // The 12-hour clock with English or the locale's designators.
  const bool pm = hour >= 12;
  std::string designator = pm ? "PM" : "AM";
  // Later choices override earlier ones: "AM"/"PM", then "a"/"p" with bit 4, then the locale's own
  // designator with bit 5 when it has one.
  if (style & 0x10) designator = pm ? "p" : "a";
  if (style & 0x20 && !(pm ? conventions.pm : conventions.am).empty())
    designator = pm ? conventions.pm : conventions.am;
  char twelve[48];
  // Hour 0 is written as 12 AM, 12 as 12 PM and 15 as 3 PM.
  std::snprintf(twelve, sizeof twelve, "%d%c%02d%c%02d %s", hour % 12 == 0 ? 12 : hour % 12, t, minute, t, second,
                designator.c_str());
  TimeOfDay time;
  if (!ParseTimeText(twelve, conventions, time) || time.hour != hour || time.minute != minute ||
      time.second != second) {
    fuzz::Fail("time %s not read back", fuzz::Show(twelve).c_str());
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // libFuzzer calls this once before any input, so stdout is silenced for the whole run.
  fuzz::QuietConsole();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  fuzz::Input input{data, size};
  DateConventions conventions;
  // Setup bits: the value mod 3 picks the order, bits 2-3 the name set, bit 4 a raw date
  // separator, bit 5 a raw time separator, and bits 6-7 both set take the conventions from
  // formats.
  const uint8_t setup = input.Byte();
  conventions.order = static_cast<DateOrder>(setup % 3);
  // Mostly the separators that locales use, sometimes any byte at all.
  static constexpr std::string_view kDateSeparators = "/.-/";
  static constexpr std::string_view kTimeSeparators = ":.::";
  const uint8_t date_separator = input.Byte();
  const uint8_t time_separator = input.Byte();
  conventions.dateSeparator =
      setup & 0x10 ? static_cast<char>(date_separator) : kDateSeparators[date_separator % kDateSeparators.size()];
  conventions.timeSeparator =
      setup & 0x20 ? static_cast<char>(time_separator) : kTimeSeparators[time_separator % kTimeSeparators.size()];
  switch (setup >> 2 & 3) {
    case 0: break;
    case 1:
      conventions.months = kGermanMonths;
      conventions.abbrevMonths = kGermanAbbrev;
      conventions.am = "vorm.";
      conventions.pm = "nachm.";
      break;
    case 2:
      conventions.months = kFrenchMonths;
      conventions.abbrevMonths = kFrenchAbbrev;
      break;
    // Case 3 sets English designators but no month names.
    default:
      conventions.am = "AM";
      conventions.pm = "PM";
      break;
  }

  // Or the conventions as derived from a locale's formats, any text at all.
  if ((setup & 0xC0) == 0xC0) {
    std::string_view rest(reinterpret_cast<const char*>(input.data), input.size);
    // SplitAt returns at least one part, so lines[0] exists even when nothing is left.
    const std::vector<std::string_view> lines = fuzz::SplitAt(rest, '\n');
    const std::string_view date_format = lines[0];
    const std::string_view time_format = lines.size() > 1 ? lines[1] : std::string_view();
    const DateConventions named = conventions;
    // Every field is replaced by the derived conventions; the designators and month tables chosen
    // above are then copied back.
    conventions = platform::ConventionsFromFormats(date_format, time_format);
    conventions.am = named.am;
    conventions.pm = named.pm;
    conventions.months = named.months;
    conventions.abbrevMonths = named.abbrevMonths;
    const int order = static_cast<int>(conventions.order);
    // Checked here because the switch in CheckRoundTrip writes date_text only for the three
    // enumerators.
    if (order < 0 || order > 2) fuzz::Fail("formats %s gave order %d", fuzz::Show(date_format).c_str(), order);
    // Skips both lines and their two newlines, capped at what is left: for "d/m/y\nHH:mm\nabc", 5
    // + 5 + 2 = 12 bytes go and "abc" remains; for "d/m/y" alone, 7 is capped at 5.
    const std::size_t used = std::min(rest.size(), date_format.size() + time_format.size() + 2);
    input.data += used;
    input.size -= used;
  }

  // The round trip writes in the order and separators alone; a picture made
  // of any text may put its fields otherwise (day, year, month), and is then
  // read as it says.
  DateConventions lenient = conventions;
  // Pictures are cleared only for the round trip; CheckAnyText below gets the full conventions.
  lenient.datePictures.clear();
  lenient.timePictures.clear();
  CheckRoundTrip(input, lenient);

  // Whatever bytes CheckRoundTrip did not consume.
  const std::string_view text = input.Rest();
  CheckAnyText(text, conventions);
  // Each piece on its own as well: a short text reaches the corner cases sooner.
  for (std::string_view piece : fuzz::SplitAt(text, '\t')) CheckAnyText(piece, conventions);
  return 0;
}
