#pragma once

#include <array>
#include <string>

namespace vintrel::platform {

/// Makes the user's locale (from the environment) the process locale; when
/// that fails, tries the character classes and the time conventions alone.
/// Every failure is silent.
void AdoptUserLocale();

/// The process locale's date and time conventions, as the locale states them.
struct LocaleTimeInfo {
  std::string date_format;   // e.g. "%d.%m.%Y" or "%m/%d/%y"
  std::string time_format;   // e.g. "%H:%M:%S" or "%I:%M:%S %p"
  std::string am;            // AM designator, may be empty
  std::string pm;            // PM designator, may be empty
  std::array<std::string, 12> months;         // full month names
  std::array<std::string, 12> abbrev_months;  // abbreviated month names
};

LocaleTimeInfo ReadLocaleTimeInfo();

/// True when the locale's encoding has multi-byte characters whose later bytes
/// can look like ASCII (so text walks must step over whole characters).
bool LocaleNeedsCharacterWalk();

/// Length in bytes of the character that starts at `text` (at most `size`
/// bytes available); 1 for a single byte or an invalid sequence.
int CharacterLength(const char* text, std::size_t size);

}  // namespace vintrel::platform
