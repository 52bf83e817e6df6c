#include "platform/locale.h"

#include <windows.h>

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

void AddLiteral(Picture& picture, std::wstring_view text) {
  if (text.empty()) return;
  if (picture.empty() || picture.back().field != PictureField::kLiteral) picture.push_back({});
  picture.back().text.append(ToUtf8(text));
}

PictureField FieldOf(wchar_t letter, std::size_t count) {
  switch (letter) {
    case L'd': return count <= 2 ? PictureField::kDay : PictureField::kWeekday;
    case L'M': return count <= 2 ? PictureField::kMonth : PictureField::kMonthName;
    case L'y': return PictureField::kYear;
    case L'H': return PictureField::kHour24;
    case L'h': return PictureField::kHour12;
    case L'm': return PictureField::kMinute;
    case L's': return PictureField::kSecond;
    case L't': return PictureField::kDesignator;
    case L'g': return PictureField::kEra;
    default: return PictureField::kUnreadable;
  }
}

// A picture such as "dd.MM.yyyy 'г.'" or "tt h:mm:ss": runs of the letters
// below are fields, text in single quotes ('' is a quote) and every other
// character literals.
Picture PictureOf(std::wstring_view text) {
  Picture picture;
  for (std::size_t i = 0; i < text.size();) {
    const wchar_t c = text[i];
    if (c == L'\'') {
      const std::size_t end = text.find(L'\'', i + 1);
      const std::size_t stop = end == std::wstring_view::npos ? text.size() : end;
      AddLiteral(picture, stop == i + 1 ? std::wstring_view(L"'") : text.substr(i + 1, stop - i - 1));
      i = stop + 1;
    } else if (std::wstring_view(L"dMyHhmstg").find(c) != std::wstring_view::npos) {
      std::size_t end = i;
      while (end < text.size() && text[end] == c) ++end;
      picture.push_back({FieldOf(c, end - i), {}});
      i = end;
    } else {
      AddLiteral(picture, text.substr(i, 1));
      ++i;
    }
  }
  return picture;
}

// `text` in the ANSI code page, or "" when that is UTF-8 or cannot spell it.
std::string ToAnsi(const std::string& text) {
  if (text.empty() || GetACP() == CP_UTF8) return {};
  const std::wstring wide = ToWide(text);
  BOOL lost = FALSE;
  const int size = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(wide.size()),
                                       nullptr, 0, nullptr, &lost);
  if (size <= 0 || lost) return {};
  std::string ansi(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(wide.size()), ansi.data(), size,
                      nullptr, &lost);
  return ansi == text ? std::string() : ansi;
}

// The same picture with its literals in the ANSI code page, when they are
// spelt otherwise there (and can be spelt at all).
void AddAnsiPicture(std::vector<Picture>& pictures) {
  Picture ansi = pictures.front();
  bool differs = false;
  for (PictureToken& token : ansi) {
    if (token.field != PictureField::kLiteral) continue;
    std::string spelt = ToAnsi(token.text);
    if (spelt.empty()) continue;
    token.text = std::move(spelt);
    differs = true;
  }
  if (differs) pictures.push_back(std::move(ansi));
}

std::wstring CalendarText(CALID calendar, CALTYPE type) {
  wchar_t buffer[128];
  const int size = GetCalendarInfoEx(LOCALE_NAME_USER_DEFAULT, calendar, nullptr, type, buffer, 128, nullptr);
  return size > 1 ? std::wstring(buffer, static_cast<std::size_t>(size - 1)) : std::wstring();
}

// Every value of a calendar's item that has one per era (the latest first).
BOOL CALLBACK AddCalendarItem(LPWSTR text, CALID, LPWSTR, LPARAM list) {
  reinterpret_cast<std::vector<std::wstring>*>(list)->emplace_back(text);
  return TRUE;
}

std::vector<std::wstring> CalendarItems(CALID calendar, CALTYPE type) {
  std::vector<std::wstring> items;
  EnumCalendarInfoExEx(AddCalendarItem, LOCALE_NAME_USER_DEFAULT, calendar, nullptr, type,
                       reinterpret_cast<LPARAM>(&items));
  return items;
}

}  // namespace

void SetCalendar(DateConventions& conventions, int calendarType) {
  conventions.calendar = Calendar::kGregorian;
  conventions.eras.clear();
  const auto calendar = static_cast<CALID>(calendarType);
  // Calendars that count years from an epoch of their own: the year of the
  // epoch and its name as dates write it.
  int epoch = 0;
  switch (calendar) {
    case CAL_THAI: epoch = -542; break;    // Buddhist: 2562 is 2019
    case CAL_TAIWAN: epoch = 1912; break;  // 108 is 2019
    case CAL_KOREA: epoch = -2332; break;  // Tangun: 4352 is 2019
    case CAL_UMALQURA: conventions.calendar = Calendar::kUmmAlQura; return;
    case CAL_JAPAN: {
      // Each era's name and the Gregorian year of its first, as the system
      // states them.
      const std::vector<std::wstring> names = CalendarItems(calendar, CAL_SERASTRING);
      const std::vector<std::wstring> starts = CalendarItems(calendar, CAL_IYEAROFFSETRANGE);
      for (std::size_t i = 0; i < names.size() && i < starts.size(); ++i) {
        Era era;
        era.name = ToUtf8(names[i]);
        era.ansiName = ToAnsi(era.name);
        era.startYear = _wtoi(starts[i].c_str());
        if (era.startYear > 0) conventions.eras.insert(conventions.eras.begin(), std::move(era));
      }
      if (!conventions.eras.empty()) conventions.calendar = Calendar::kEras;
      return;
    }
    default: return;
  }
  Era era;
  era.name = ToUtf8(CalendarText(calendar, CAL_SERASTRING));
  era.ansiName = ToAnsi(era.name);
  era.startYear = epoch;
  conventions.eras.push_back(std::move(era));
  conventions.calendar = Calendar::kEras;
}

std::string AdoptUserLocale() {
  // The English name of the user's language ("German") names a locale of the
  // C library; a name it does not know leaves the "C" locale in force. Dates
  // are read by the regional settings, whatever this gives.
  const std::string name = ToUtf8(LocaleText(LOCALE_SENGLISHLANGUAGENAME));
  if (!name.empty()) std::setlocale(LC_ALL, name.c_str());
  return {};
}

DateConventions ReadDateConventions() {
  DateConventions conventions;
  for (auto [type, pictures] : {std::pair{LOCALE_SSHORTDATE, &conventions.datePictures},
                                std::pair{LOCALE_STIMEFORMAT, &conventions.timePictures}}) {
    Picture picture = PictureOf(LocaleText(type));
    if (picture.empty()) continue;
    pictures->push_back(std::move(picture));
    AddAnsiPicture(*pictures);
  }
  TakeOrderFromPictures(conventions);
  conventions.am = ToUtf8(LocaleText(LOCALE_S1159));
  conventions.pm = ToUtf8(LocaleText(LOCALE_S2359));
  conventions.ansiAm = ToAnsi(conventions.am);
  conventions.ansiPm = ToAnsi(conventions.pm);
  for (LCTYPE i = 0; i < 12; ++i) {
    conventions.months[i] = ToUtf8(LocaleText(LOCALE_SMONTHNAME1 + i));
    conventions.abbrevMonths[i] = ToUtf8(LocaleText(LOCALE_SABBREVMONTHNAME1 + i));
    conventions.ansiMonths[i] = ToAnsi(conventions.months[i]);
    conventions.ansiAbbrevMonths[i] = ToAnsi(conventions.abbrevMonths[i]);
  }
  for (LCTYPE i = 0; i < 7; ++i) {
    conventions.weekdays[i] = ToUtf8(LocaleText(LOCALE_SDAYNAME1 + i));
    conventions.abbrevWeekdays[i] = ToUtf8(LocaleText(LOCALE_SABBREVDAYNAME1 + i));
  }
  DWORD calendarType = CAL_GREGORIAN;
  if (GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_ICALENDARTYPE | LOCALE_RETURN_NUMBER,
                      reinterpret_cast<LPWSTR>(&calendarType), sizeof calendarType / sizeof(wchar_t)) > 0) {
    SetCalendar(conventions, static_cast<int>(calendarType));
  }
  return conventions;
}

// Every text inside the program is UTF-8, whose bytes below 0x80 are always
// whole characters.
bool LocaleNeedsCharacterWalk() { return false; }

int CharacterLength(const char* /*text*/, std::size_t /*size*/) { return 1; }

}  // namespace vintrel::platform
