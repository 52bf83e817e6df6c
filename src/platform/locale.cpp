/*
 * Derives the lenient reader's date order, date separator and time separator from the first date
 * and time pictures of a DateConventions. TakeDateOrder ranks the first day, month and year tokens
 * by where they appear and picks one of three orders, then takes the first punctuation in a
 * literal after the first of those tokens. TakeTimeSeparator looks only at the token right after
 * the first hour. Each leaves the existing value in place when its picture lacks what it needs.
 */
#include "platform/locale.h"

#include "platform/ascii.h"

namespace vintrel::platform {

namespace {

// The first punctuation among the literals from `from` on, or '\0'.
char FirstPunctuation(const Picture& picture, std::size_t from) {
  for (std::size_t i = from; i < picture.size(); ++i) {
    if (picture[i].field != PictureField::kLiteral) continue;
    for (char c : picture[i].text) {
      if (IsAsciiPunct(c)) return c;
    }
  }
  return '\0';
}

void TakeDateOrder(const Picture& picture, DateConventions& conventions) {
  int dayAt = -1;
  int monthAt = -1;
  int yearAt = -1;
  std::size_t firstField = picture.size();
  int field = 0;
  for (std::size_t i = 0; i < picture.size(); ++i) {
    int* at = nullptr;
    switch (picture[i].field) {
      case PictureField::kDay: at = &dayAt; break;
      case PictureField::kMonth:
      case PictureField::kMonthName: at = &monthAt; break;
      case PictureField::kYear: at = &yearAt; break;
      default: break;
    }
    // Only the first token of each kind is ranked (0, 1, 2 in order of appearance), so a picture
    // that names the month twice keeps the month's first place.
    if (at == nullptr || *at >= 0) continue;
    *at = field++;
    if (firstField == picture.size()) firstField = i;
  }
  if (dayAt < 0 || monthAt < 0 || yearAt < 0) return;
  // "yyyy-MM-dd" ranks year 0, month 1, day 2 and gives year-month-day. Any day before the month
  // gives day-month-year, so year-day-month lands there too. The rest, such as month-year-day,
  // become month-day-year.
  if (yearAt < monthAt && monthAt < dayAt) {
    conventions.order = DateOrder::kYearMonthDay;
  } else if (dayAt < monthAt) {
    conventions.order = DateOrder::kDayMonthYear;
  } else {
    conventions.order = DateOrder::kMonthDayYear;
  }
  // The search starts after the first ranked field and skips literals before it, so "dd.MM.yyyy"
  // yields the '.' that follows the day.
  const char separator = FirstPunctuation(picture, firstField + 1);
  if (separator != '\0') conventions.dateSeparator = separator;
}

// The separator is what directly follows the hours ("HH.mm" but not "HH h mm").
void TakeTimeSeparator(const Picture& picture, DateConventions& conventions) {
  for (std::size_t i = 0; i + 1 < picture.size(); ++i) {
    if (picture[i].field != PictureField::kHour24 && picture[i].field != PictureField::kHour12) continue;
    const PictureToken& next = picture[i + 1];
    if (next.field == PictureField::kLiteral && !next.text.empty() && IsAsciiPunct(next.text[0])) {
      conventions.timeSeparator = next.text[0];
    }
    // Only the first hour token is examined: the search stops whether or not a separator was
    // found.
    return;
  }
}

}  // namespace

void TakeOrderFromPictures(DateConventions& conventions) {
  if (!conventions.datePictures.empty()) TakeDateOrder(conventions.datePictures.front(), conventions);
  if (!conventions.timePictures.empty()) TakeTimeSeparator(conventions.timePictures.front(), conventions);
}

}  // namespace vintrel::platform
