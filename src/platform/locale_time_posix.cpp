/*
 * Turns the strftime-style formats of the process's LC_TIME locale into pictures, and fills a
 * DateConventions with them and with the names, alternative digits and eras that nl_langinfo
 * reports. AppendFormat walks a format, merging adjacent text into one literal token and mapping
 * each conversion to a field; it expands composite conversions such as %F, %T and %r in place.
 * ConventionsFromFormats builds one date picture and up to two time pictures, then hands them to
 * TakeOrderFromPictures. ReadDateConventions adds the locale's texts, and reads eras only when the
 * date format uses an %E form.
 */
#include "platform/locale_posix.h"

#include <langinfo.h>

#include <algorithm>

namespace vintrel::platform {

namespace {

std::string Item(nl_item item) {
  const char* value = nl_langinfo(item);
  // The text is copied at once because a later nl_langinfo call may overwrite the storage it
  // points to.
  return value != nullptr ? std::string(value) : std::string();
}

void AddLiteral(Picture& picture, std::string_view text) {
  if (text.empty()) return;
  // Adjacent literals merge into one token, so ". " followed by "%%" becomes the single literal ".
  // %".
  if (picture.empty() || picture.back().field != PictureField::kLiteral) picture.push_back({});
  picture.back().text.append(text);
}

void AddField(Picture& picture, PictureField field, bool altDigits = false) {
  picture.push_back({field, {}, altDigits});
}

// `format` in strftime's terms appended to `picture`; `ampmFormat` is what %r
// stands for.
void AppendFormat(std::string_view format, std::string_view ampmFormat, int depth, Picture& picture) {
  for (std::size_t i = 0; i < format.size(); ++i) {
    const std::size_t literalStart = i;
    while (i < format.size() && format[i] != '%') ++i;
    AddLiteral(picture, format.substr(literalStart, i - literalStart));
    // A '%' with nothing after it is kept as text.
    if (i + 1 >= format.size()) {
      if (i < format.size()) AddLiteral(picture, "%");
      return;
    }
    ++i;
    // Flags and widths change only how a field is written; O writes its
    // number in the locale's own digits, E in its calendar's era.
    bool altDigits = false;
    bool era = false;
    // Flags, widths and the E and O modifiers are skipped. "%-Od" gives a day with altDigits set.
    // E matters only to %C.
    while (i < format.size() &&
           (format[i] == '-' || format[i] == '_' || format[i] == '0' || format[i] == '^' || format[i] == '#' ||
            format[i] == 'E' || format[i] == 'O' || (format[i] >= '1' && format[i] <= '9'))) {
      altDigits = altDigits || format[i] == 'O';
      era = era || format[i] == 'E';
      ++i;
    }
    // A format that ends inside its flags, such as "%-", drops them.
    if (i >= format.size()) return;
    const char conversion = format[i];
    switch (conversion) {
      case 'd':
      case 'e': AddField(picture, PictureField::kDay, altDigits); break;
      case 'm': AddField(picture, PictureField::kMonth, altDigits); break;
      case 'b':
      case 'B':
      case 'h': AddField(picture, PictureField::kMonthName); break;
      case 'y':
      case 'Y':
      case 'G': AddField(picture, PictureField::kYear, altDigits); break;
      // %EC writes the era's name, plain %C the century.
      case 'C': AddField(picture, era ? PictureField::kEra : PictureField::kCentury, altDigits); break;
      case 'H':
      case 'k': AddField(picture, PictureField::kHour24, altDigits); break;
      case 'I':
      case 'l': AddField(picture, PictureField::kHour12, altDigits); break;
      case 'M': AddField(picture, PictureField::kMinute, altDigits); break;
      case 'S': AddField(picture, PictureField::kSecond, altDigits); break;
      case 'p':
      case 'P': AddField(picture, PictureField::kDesignator); break;
      // "%F" expands to a year, a "-" literal, a month, another "-" literal and a day, exactly as
      // if written out.
      case 'F': AppendFormat("%Y-%m-%d", ampmFormat, depth, picture); break;
      case 'D': AppendFormat("%m/%d/%y", ampmFormat, depth, picture); break;
      case 'T': AppendFormat("%H:%M:%S", ampmFormat, depth, picture); break;
      case 'R': AppendFormat("%H:%M", ampmFormat, depth, picture); break;
      case 'r':
        // A locale's 12-hour format that names itself would never end.
        if (depth == 0 && !ampmFormat.empty()) {
          AppendFormat(ampmFormat, {}, depth + 1, picture);
        } else {
          AppendFormat("%I:%M:%S %p", {}, depth + 1, picture);
        }
        break;
      case 'a':
      case 'A': AddField(picture, PictureField::kWeekday); break;
      case 'z':
      case 'Z': AddField(picture, PictureField::kZone); break;
      case 'n': AddLiteral(picture, "\n"); break;
      case 't': AddLiteral(picture, "\t"); break;
      case '%': AddLiteral(picture, "%"); break;
      // Any other conversion becomes kUnreadable, which still keeps its place in the field order.
      default: AddField(picture, PictureField::kUnreadable); break;
    }
  }
}

}  // namespace

Picture PictureFromFormat(std::string_view format, std::string_view ampmFormat) {
  Picture picture;
  AppendFormat(format, ampmFormat, 0, picture);
  return picture;
}

DateConventions ConventionsFromFormats(std::string_view dateFormat, std::string_view timeFormat,
                                       std::string_view ampmFormat) {
  DateConventions conventions;
  Picture date = PictureFromFormat(dateFormat, ampmFormat);
  // An empty format yields no picture, so TakeOrderFromPictures keeps the default order and
  // separator.
  if (!date.empty()) conventions.datePictures.push_back(std::move(date));
  // Logs are written with either clock, so both pictures are tried.
  for (std::string_view format : {timeFormat, ampmFormat}) {
    Picture time = PictureFromFormat(format, ampmFormat);
    if (time.empty()) continue;
    // Only the first picture is compared. When ReadDateConventions copies ampmFormat into an empty
    // timeFormat, the identical 12-hour picture is therefore stored once.
    if (conventions.timePictures.empty() || conventions.timePictures.front() != time) {
      conventions.timePictures.push_back(std::move(time));
    }
  }
  TakeOrderFromPictures(conventions);
  return conventions;
}

// The strings of a list item (ALT_DIGITS, ERA): each ends in a NUL, the
// list in an empty one; at most `most`.
std::vector<std::string> Items(nl_item item, std::size_t most) {
  std::vector<std::string> items;
  const char* value = nl_langinfo(item);
  // The list is NUL-separated and ends at an empty string; `most` bounds it.
  while (value != nullptr && *value != '\0' && items.size() < most) {
    items.emplace_back(value);
    // Steps past the string just copied and its terminating NUL.
    value += items.back().size() + 1;
  }
  return items;
}

// "direction:offset:start:end:name:format", as LC_TIME states an era; a
// start year below 0 is a year before year 1.
bool ReadEra(std::string_view text, Era& era) {
  std::string_view parts[6];
  for (int i = 0; i < 6; ++i) {
    // The first five parts end at colons and the sixth takes the rest. Fewer than five colons fail
    // the read.
    const std::size_t colon = i < 5 ? text.find(':') : text.size();
    if (colon == std::string_view::npos) return false;
    parts[i] = text.substr(0, colon);
    text.remove_prefix(i < 5 ? colon + 1 : colon);
  }
  const auto number = [](std::string_view digits, int& value) {
    const bool negative = digits.starts_with('-');
    if (negative) digits.remove_prefix(1);
    value = 0;
    if (digits.empty()) return false;
    for (char c : digits) {
      // Stopping above 100000 keeps value * 10 within int.
      if (c < '0' || c > '9' || value > 100000) return false;
      value = value * 10 + (c - '0');
    }
    if (negative) value = -value;
    return true;
  };
  int start = 0;
  // Only the year before the start date's first '/' is read: "-0543/01/01" gives -543. The search
  // begins at index 1, past any leading sign.
  if (!number(parts[1], era.offset) || !number(parts[2].substr(0, parts[2].find('/', 1)), start)) return false;
  // A direction of "-" counts years against the Gregorian ones; any other text counts with them.
  era.direction = parts[0] == "-" ? -1 : 1;
  // With no year 0, -543 becomes Gregorian -542.
  era.startYear = start < 0 ? start + 1 : start;
  era.name = std::string(parts[4]);
  return true;
}

DateConventions ReadDateConventions() {
  static constexpr nl_item kMonths[12] = {MON_1, MON_2, MON_3, MON_4,  MON_5,  MON_6,
                                          MON_7, MON_8, MON_9, MON_10, MON_11, MON_12};
  static constexpr nl_item kAbbrevMonths[12] = {ABMON_1, ABMON_2, ABMON_3, ABMON_4,  ABMON_5,  ABMON_6,
                                                ABMON_7, ABMON_8, ABMON_9, ABMON_10, ABMON_11, ABMON_12};
  std::string timeFormat = Item(T_FMT);
  const std::string ampmFormat = Item(T_FMT_AMPM);
  // Some locales state only the 12-hour format.
  if (timeFormat.empty()) timeFormat = ampmFormat;
  static constexpr nl_item kWeekdays[7] = {DAY_1, DAY_2, DAY_3, DAY_4, DAY_5, DAY_6, DAY_7};
  static constexpr nl_item kAbbrevWeekdays[7] = {ABDAY_1, ABDAY_2, ABDAY_3, ABDAY_4, ABDAY_5, ABDAY_6, ABDAY_7};
  const std::string dateFormat = Item(D_FMT);
  DateConventions conventions = ConventionsFromFormats(dateFormat, timeFormat, ampmFormat);
  conventions.am = Item(AM_STR);
  conventions.pm = Item(PM_STR);
  for (int i = 0; i < 12; ++i) {
    conventions.months[i] = Item(kMonths[i]);
    conventions.abbrevMonths[i] = Item(kAbbrevMonths[i]);
  }
  for (int i = 0; i < 7; ++i) {
    conventions.weekdays[i] = Item(kWeekdays[i]);
    conventions.abbrevWeekdays[i] = Item(kAbbrevWeekdays[i]);
  }
  // At most 100 entries, one for each of the numbers 0-99.
  conventions.altDigits = Items(ALT_DIGITS, 100);
  // A date format with %E forms writes the years of the locale's eras.
  if (dateFormat.find("%E") != std::string::npos) {
    // At most 64 era strings are read, and any that fail ReadEra are dropped.
    for (const std::string& text : Items(ERA, 64)) {
      Era era;
      if (ReadEra(text, era)) conventions.eras.push_back(std::move(era));
    }
    // LC_TIME lists the latest era first.
    std::reverse(conventions.eras.begin(), conventions.eras.end());
    // The calendar switches to eras only when at least one era was read.
    if (!conventions.eras.empty()) conventions.calendar = Calendar::kEras;
  }
  return conventions;
}

}  // namespace vintrel::platform
