#include "platform/locale.h"

#include <windows.h>

#include <algorithm>
#include <clocale>
#include <string>
#include <string_view>

#include "platform/text_win32.h"

namespace vintrel::platform {

namespace {

std::wstring LocaleText(LCTYPE type) {
  wchar_t buffer[128];
  const int size = GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, type, buffer, 128);
  return size > 1 ? std::wstring(buffer, static_cast<std::size_t>(size - 1)) : std::wstring();
}

bool IsPictureLetter(wchar_t c) { return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z'); }

// Text in single quotes is literal in a date or time picture.
std::wstring WithoutQuoted(std::wstring_view picture) {
  std::wstring plain;
  bool quoted = false;
  for (wchar_t c : picture) {
    if (c == L'\'') {
      quoted = !quoted;
    } else if (!quoted) {
      plain += c;
    }
  }
  return plain;
}

// The order of day, month and year in a short date picture such as
// "dd.MM.yyyy" or "M/d/yyyy", and the separator between the first two.
void ReadDatePicture(std::wstring_view picture, DateConventions& conventions) {
  const std::wstring plain = WithoutQuoted(picture);
  const std::size_t day = plain.find(L'd');
  const std::size_t month = plain.find(L'M');
  const std::size_t year = plain.find(L'y');
  if (day == std::wstring::npos || month == std::wstring::npos || year == std::wstring::npos) return;
  if (year < month && month < day) {
    conventions.order = DateOrder::kYearMonthDay;
  } else if (day < month) {
    conventions.order = DateOrder::kDayMonthYear;
  } else {
    conventions.order = DateOrder::kMonthDayYear;
  }
  std::size_t at = std::min({day, month, year});
  while (at < plain.size() && IsPictureLetter(plain[at])) ++at;
  while (at < plain.size() && plain[at] == L' ') ++at;
  if (at < plain.size() && plain[at] > L' ' && plain[at] < 0x7F && !IsPictureLetter(plain[at])) {
    conventions.dateSeparator = static_cast<char>(plain[at]);
  }
}

// The separator behind the hours of a time picture such as "HH:mm:ss".
void ReadTimePicture(std::wstring_view picture, DateConventions& conventions) {
  const std::wstring plain = WithoutQuoted(picture);
  std::size_t at = plain.find_first_of(L"Hh");
  if (at == std::wstring::npos) return;
  while (at < plain.size() && (plain[at] == L'H' || plain[at] == L'h')) ++at;
  if (at < plain.size() && plain[at] > L' ' && plain[at] < 0x7F && !IsPictureLetter(plain[at])) {
    conventions.timeSeparator = static_cast<char>(plain[at]);
  }
}

}  // namespace

void AdoptUserLocale() {
  // The English name of the user's language ("German") names a locale of the
  // C library; a name it does not know leaves the "C" locale in force.
  const std::string name = ToUtf8(LocaleText(LOCALE_SENGLISHLANGUAGENAME));
  if (!name.empty()) std::setlocale(LC_ALL, name.c_str());
}

DateConventions ReadDateConventions() {
  DateConventions conventions;
  ReadDatePicture(LocaleText(LOCALE_SSHORTDATE), conventions);
  ReadTimePicture(LocaleText(LOCALE_STIMEFORMAT), conventions);
  conventions.am = ToUtf8(LocaleText(LOCALE_S1159));
  conventions.pm = ToUtf8(LocaleText(LOCALE_S2359));
  for (LCTYPE i = 0; i < 12; ++i) {
    conventions.months[i] = ToUtf8(LocaleText(LOCALE_SMONTHNAME1 + i));
    conventions.abbrevMonths[i] = ToUtf8(LocaleText(LOCALE_SABBREVMONTHNAME1 + i));
  }
  return conventions;
}

// Every text inside the program is UTF-8, whose bytes below 0x80 are always
// whole characters.
bool LocaleNeedsCharacterWalk() { return false; }

int CharacterLength(const char* /*text*/, std::size_t /*size*/) { return 1; }

}  // namespace vintrel::platform
