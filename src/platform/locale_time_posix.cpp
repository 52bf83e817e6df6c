#include "platform/locale_posix.h"

#include <langinfo.h>

namespace vintrel::platform {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsAsciiPunct(char c) { return c > ' ' && c < 0x7F && !IsDigit(c) && !IsAsciiLetter(c); }

std::string Item(nl_item item) {
  const char* value = nl_langinfo(item);
  return value != nullptr ? std::string(value) : std::string();
}

void ParseFormatOrder(std::string_view format, int& dayAt, int& monthAt, int& yearAt, char& separator) {
  int field = 0;
  bool separator_found = false;
  for (std::size_t i = 0; i < format.size(); ++i) {
    char c = format[i];
    if (c != '%') {
      if (!separator_found && field > 0 && IsAsciiPunct(c)) {
        separator = c;
        separator_found = true;
      }
      continue;
    }
    ++i;
    while (i < format.size() && (format[i] == 'E' || format[i] == 'O' || format[i] == '-' || format[i] == '_' ||
                                 format[i] == '0' || format[i] == '^' || format[i] == '#')) {
      ++i;
    }
    if (i >= format.size()) break;
    switch (format[i]) {
      case 'd':
      case 'e':
        if (dayAt < 0) dayAt = field++;
        break;
      case 'm':
      case 'b':
      case 'B':
      case 'h':
        if (monthAt < 0) monthAt = field++;
        break;
      case 'y':
      case 'Y':
      case 'G':
        if (yearAt < 0) yearAt = field++;
        break;
      case 'F':
        yearAt = field++;
        monthAt = field++;
        dayAt = field++;
        if (!separator_found) separator = '-';
        separator_found = true;
        break;
      case 'D':
        monthAt = field++;
        dayAt = field++;
        yearAt = field++;
        if (!separator_found) separator = '/';
        separator_found = true;
        break;
      default: break;
    }
  }
}

char TimeSeparatorOf(std::string_view format) {
  for (std::size_t i = 0; i + 1 < format.size(); ++i) {
    if (format[i] != '%') continue;
    std::size_t j = i + 1;
    while (j < format.size() && (format[j] == 'O' || format[j] == '-' || format[j] == '_' || format[j] == '0')) {
      ++j;
    }
    if (j >= format.size()) break;
    char c = format[j];
    if (c == 'T' || c == 'R' || c == 'r') return ':';
    if (c == 'H' || c == 'I' || c == 'k' || c == 'l') {
      if (j + 1 < format.size() && IsAsciiPunct(format[j + 1]) && format[j + 1] != '%') {
        return format[j + 1];
      }
      return ':';
    }
    i = j;
  }
  return ':';
}

}  // namespace

DateConventions ConventionsFromFormats(std::string_view dateFormat, std::string_view timeFormat) {
  DateConventions conventions;
  int dayAt = -1;
  int monthAt = -1;
  int yearAt = -1;
  char separator = '/';
  ParseFormatOrder(dateFormat, dayAt, monthAt, yearAt, separator);
  if (dayAt >= 0 && monthAt >= 0 && yearAt >= 0) {
    if (yearAt < monthAt && monthAt < dayAt) {
      conventions.order = DateOrder::kYearMonthDay;
    } else if (dayAt < monthAt) {
      conventions.order = DateOrder::kDayMonthYear;
    } else {
      conventions.order = DateOrder::kMonthDayYear;
    }
    conventions.dateSeparator = separator;
  }
  conventions.timeSeparator = TimeSeparatorOf(timeFormat);
  return conventions;
}

DateConventions ReadDateConventions() {
  static constexpr nl_item kMonths[12] = {MON_1, MON_2, MON_3, MON_4,  MON_5,  MON_6,
                                          MON_7, MON_8, MON_9, MON_10, MON_11, MON_12};
  static constexpr nl_item kAbbrevMonths[12] = {ABMON_1, ABMON_2, ABMON_3, ABMON_4,  ABMON_5,  ABMON_6,
                                                ABMON_7, ABMON_8, ABMON_9, ABMON_10, ABMON_11, ABMON_12};
  std::string time_format = Item(T_FMT);
  // Some locales state only the 12-hour format.
  if (time_format.empty()) time_format = Item(T_FMT_AMPM);
  DateConventions conventions = ConventionsFromFormats(Item(D_FMT), time_format);
  conventions.am = Item(AM_STR);
  conventions.pm = Item(PM_STR);
  for (int i = 0; i < 12; ++i) {
    conventions.months[i] = Item(kMonths[i]);
    conventions.abbrevMonths[i] = Item(kAbbrevMonths[i]);
  }
  return conventions;
}

}  // namespace vintrel::platform
