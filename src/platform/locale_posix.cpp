#include "platform/locale.h"

#include <langinfo.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

namespace vintrel::platform {

namespace {

// The name in force for LC_TIME: the first of these set and not empty.
std::string TimeLocaleName() {
  for (const char* variable : {"LC_ALL", "LC_TIME", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') return value;
  }
  return "C";
}

}  // namespace

std::string AdoptUserLocale() {
  if (std::setlocale(LC_ALL, "") != nullptr) return {};
  // One bad category (say LC_MESSAGES) fails the whole call; the two the
  // program reads may still be fine on their own.
  std::setlocale(LC_CTYPE, "");
  if (std::setlocale(LC_TIME, "") != nullptr) return {};
  return TimeLocaleName();
}

bool LocaleNeedsCharacterWalk() {
  // In UTF-8 every byte below 0x80 is a whole character, so byte walks are exact.
  return MB_CUR_MAX > 1 && std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0;
}

int CharacterLength(const char* text, std::size_t size) {
  std::mbstate_t state{};
  const std::size_t length = std::mbrlen(text, size, &state);
  if (length == static_cast<std::size_t>(-2)) return static_cast<int>(size);  // cut off by the end
  if (length == 0 || length == static_cast<std::size_t>(-1)) return 1;
  return static_cast<int>(length);
}

}  // namespace vintrel::platform
