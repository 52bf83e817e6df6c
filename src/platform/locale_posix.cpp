#include "platform/locale.h"

#include <langinfo.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <cwchar>

namespace vintrel::platform {

void AdoptUserLocale() {
  if (std::setlocale(LC_ALL, "") != nullptr) return;
  // One bad category (say LC_MESSAGES) fails the whole call; the two the
  // program reads may still be fine on their own.
  std::setlocale(LC_CTYPE, "");
  std::setlocale(LC_TIME, "");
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
