#include "platform/locale.h"

#include <langinfo.h>

namespace vintrel::platform {

namespace {

std::string Item(nl_item item) {
  const char* value = nl_langinfo(item);
  return value != nullptr ? std::string(value) : std::string();
}

}  // namespace

LocaleTimeInfo ReadLocaleTimeInfo() {
  static constexpr nl_item kMonths[12] = {MON_1, MON_2, MON_3, MON_4,  MON_5,  MON_6,
                                          MON_7, MON_8, MON_9, MON_10, MON_11, MON_12};
  static constexpr nl_item kAbbrevMonths[12] = {ABMON_1, ABMON_2, ABMON_3,  ABMON_4,
                                                ABMON_5, ABMON_6, ABMON_7,  ABMON_8,
                                                ABMON_9, ABMON_10, ABMON_11, ABMON_12};
  LocaleTimeInfo info;
  info.date_format = Item(D_FMT);
  info.time_format = Item(T_FMT);
  // Some locales state only the 12-hour format.
  if (info.time_format.empty()) info.time_format = Item(T_FMT_AMPM);
  info.am = Item(AM_STR);
  info.pm = Item(PM_STR);
  for (int i = 0; i < 12; ++i) {
    info.months[i] = Item(kMonths[i]);
    info.abbrev_months[i] = Item(kAbbrevMonths[i]);
  }
  return info;
}

}  // namespace vintrel::platform
