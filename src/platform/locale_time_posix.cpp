#include "platform/locale_posix.h"

#include <langinfo.h>

namespace vintrel::platform {

namespace {

std::string Item(nl_item item) {
  const char* value = nl_langinfo(item);
  return value != nullptr ? std::string(value) : std::string();
}

void AddLiteral(Picture& picture, std::string_view text) {
  if (text.empty()) return;
  if (picture.empty() || picture.back().field != PictureField::kLiteral) picture.push_back({});
  picture.back().text.append(text);
}

void AddField(Picture& picture, PictureField field) { picture.push_back({field, {}}); }

// `format` in strftime's terms appended to `picture`; `ampmFormat` is what %r
// stands for.
void AppendFormat(std::string_view format, std::string_view ampmFormat, int depth, Picture& picture) {
  for (std::size_t i = 0; i < format.size(); ++i) {
    const std::size_t literalStart = i;
    while (i < format.size() && format[i] != '%') ++i;
    AddLiteral(picture, format.substr(literalStart, i - literalStart));
    if (i + 1 >= format.size()) {
      if (i < format.size()) AddLiteral(picture, "%");
      return;
    }
    ++i;
    // Flags, widths and the E and O modifiers change only how a field is
    // written; a text in other digits than ASCII ones is left to the lenient
    // reading, which does not read it either.
    while (i < format.size() &&
           (format[i] == '-' || format[i] == '_' || format[i] == '0' || format[i] == '^' || format[i] == '#' ||
            format[i] == 'E' || format[i] == 'O' || (format[i] >= '1' && format[i] <= '9'))) {
      ++i;
    }
    if (i >= format.size()) return;
    const char conversion = format[i];
    switch (conversion) {
      case 'd':
      case 'e': AddField(picture, PictureField::kDay); break;
      case 'm': AddField(picture, PictureField::kMonth); break;
      case 'b':
      case 'B':
      case 'h': AddField(picture, PictureField::kMonthName); break;
      case 'y':
      case 'Y':
      case 'G': AddField(picture, PictureField::kYear); break;
      case 'H':
      case 'k': AddField(picture, PictureField::kHour24); break;
      case 'I':
      case 'l': AddField(picture, PictureField::kHour12); break;
      case 'M': AddField(picture, PictureField::kMinute); break;
      case 'S': AddField(picture, PictureField::kSecond); break;
      case 'p':
      case 'P': AddField(picture, PictureField::kDesignator); break;
      case 'F': AppendFormat("%Y-%m-%d", ampmFormat, depth, picture); break;
      case 'D': AppendFormat("%m/%d/%y", ampmFormat, depth, picture); break;
      case 'T': AppendFormat("%H:%M:%S", ampmFormat, depth, picture); break;
      case 'R': AppendFormat("%H:%M", ampmFormat, depth, picture); break;
      case 'r':
        // A locale's 12-hour format that names itself would never end.
        if (depth == 0 && !ampmFormat.empty()) {
          AppendFormat(ampmFormat, {}, depth + 1, picture);
        } else {
          AppendFormat("%I:%M:%S %p", {}, depth + 1, picture);
        }
        break;
      case 'a':
      case 'A': AddField(picture, PictureField::kWeekday); break;
      case 'z':
      case 'Z': AddField(picture, PictureField::kZone); break;
      case 'n': AddLiteral(picture, "\n"); break;
      case 't': AddLiteral(picture, "\t"); break;
      case '%': AddLiteral(picture, "%"); break;
      default: AddField(picture, PictureField::kUnreadable); break;
    }
  }
}

}  // namespace

Picture PictureFromFormat(std::string_view format, std::string_view ampmFormat) {
  Picture picture;
  AppendFormat(format, ampmFormat, 0, picture);
  return picture;
}

DateConventions ConventionsFromFormats(std::string_view dateFormat, std::string_view timeFormat,
                                       std::string_view ampmFormat) {
  DateConventions conventions;
  Picture date = PictureFromFormat(dateFormat, ampmFormat);
  if (!date.empty()) conventions.datePictures.push_back(std::move(date));
  // Logs are written with either clock, so both pictures are tried.
  for (std::string_view format : {timeFormat, ampmFormat}) {
    Picture time = PictureFromFormat(format, ampmFormat);
    if (time.empty()) continue;
    if (conventions.timePictures.empty() || conventions.timePictures.front() != time) {
      conventions.timePictures.push_back(std::move(time));
    }
  }
  TakeOrderFromPictures(conventions);
  return conventions;
}

DateConventions ReadDateConventions() {
  static constexpr nl_item kMonths[12] = {MON_1, MON_2, MON_3, MON_4,  MON_5,  MON_6,
                                          MON_7, MON_8, MON_9, MON_10, MON_11, MON_12};
  static constexpr nl_item kAbbrevMonths[12] = {ABMON_1, ABMON_2, ABMON_3, ABMON_4,  ABMON_5,  ABMON_6,
                                                ABMON_7, ABMON_8, ABMON_9, ABMON_10, ABMON_11, ABMON_12};
  std::string timeFormat = Item(T_FMT);
  const std::string ampmFormat = Item(T_FMT_AMPM);
  // Some locales state only the 12-hour format.
  if (timeFormat.empty()) timeFormat = ampmFormat;
  DateConventions conventions = ConventionsFromFormats(Item(D_FMT), timeFormat, ampmFormat);
  conventions.am = Item(AM_STR);
  conventions.pm = Item(PM_STR);
  for (int i = 0; i < 12; ++i) {
    conventions.months[i] = Item(kMonths[i]);
    conventions.abbrevMonths[i] = Item(kAbbrevMonths[i]);
  }
  return conventions;
}

}  // namespace vintrel::platform
