#pragma once

#include "merge/date_time.h"

namespace vintrel {

/// The Gregorian day that `year` (written with `yearDigits` digits), `month`
/// and `day` name in the user's calendar (`conventions.calendar`): in the
/// era `era` of `conventions.eras`, or in the latest where the text names
/// none (-1). False when they name no day of it, or the calendar is the
/// Gregorian one.
bool CalendarToGregorian(const DateConventions& conventions, int era, int year, int yearDigits, int month, int day,
                         CalendarDate& date);

}  // namespace vintrel
