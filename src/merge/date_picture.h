#pragma once

#include <string_view>

#include "merge/date_time.h"

namespace vintrel {

/// Reads `text` as `picture` writes it, token by token: numbers of one or
/// two digits (the year up to four) for the fields, the designators and
/// month names in their UTF-8 or ANSI spelling, and every literal as written
/// (ASCII letters in either case; a blank in the picture stands for any run
/// of blanks, none included). False where text and picture part ways, where
/// the picture has a token it cannot read, or where the fields name no real
/// date. Allocates nothing.
bool ReadDateByPicture(std::string_view text, const platform::Picture& picture, const DateConventions& conventions,
                       CalendarDate& date);

/// The same for a time of day 00:00:00-23:59:59; seconds the picture does
/// not have are 0.
bool ReadTimeByPicture(std::string_view text, const platform::Picture& picture, const DateConventions& conventions,
                       TimeOfDay& time);

}  // namespace vintrel
