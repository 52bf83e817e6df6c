#pragma once

#include <array>
#include <string>

namespace vintrel::platform {

/// Makes the user's locale (from the environment) the process locale; when
/// that fails, tries the character classes and the time conventions alone.
/// Every failure is silent.
void AdoptUserLocale();

/// Order of day, month and year in the user's short date format.
enum class DateOrder { kDayMonthYear, kMonthDayYear, kYearMonthDay };

/// How the user's locale writes dates and times: what a reader of dates and
/// times in that locale needs to know. Texts are UTF-8 (or the locale's own
/// encoding where that is not UTF-8).
struct DateConventions {
  DateOrder order = DateOrder::kMonthDayYear;
  char dateSeparator = '/';
  char timeSeparator = ':';
  std::string am;  // the designators, empty where the locale has none
  std::string pm;
  std::array<std::string, 12> months;        // full month names
  std::array<std::string, 12> abbrevMonths;  // abbreviated month names
};

/// The process locale's conventions (after AdoptUserLocale).
DateConventions ReadDateConventions();

/// True when the locale's encoding has multi-byte characters whose later bytes
/// can look like ASCII (so text walks must step over whole characters).
bool LocaleNeedsCharacterWalk();

/// Length in bytes of the character that starts at `text` (at most `size`
/// bytes available); 1 for a single byte or an invalid sequence.
int CharacterLength(const char* text, std::size_t size);

}  // namespace vintrel::platform
