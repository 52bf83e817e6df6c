#include "merge/entry.h"

#include <bit>
#include <cstring>

#include "merge/clock_change.h"
#include "platform/ascii.h"
#include "platform/compiler.h"
#include "text/text_helpers.h"

namespace vintrel {

namespace {

// -1, 0 or 1 as a is before, at or after b; both must be valid.
int CompareTimes(const EntryTime& a, const EntryTime& b) {
  const uint16_t EntryTime::*fields[] = {&EntryTime::year, &EntryTime::month,  &EntryTime::day,
                                         &EntryTime::hour, &EntryTime::minute, &EntryTime::second};
  for (auto field : fields) {
    if (a.*field != b.*field) return a.*field < b.*field ? -1 : 1;
  }
  return 0;
}

}  // namespace

void ExhaustCursor(SourceCursor& cursor) {
  cursor.entryTime = EntryTime();
  cursor.subSecond = 0;
  cursor.line = std::string_view();
  // The merge tells a read error from the end of the file by FileError,
  // which the close keeps.
  if (cursor.file.IsOpen() && cursor.file.Error() == 0) cursor.file.Stamp(cursor.endStamp);
  cursor.file.Close();
}

namespace {

// Whether two texts are equal; a text of 8 to 16 bytes, such as a date, is
// compared as two words that may overlap, without a call.
bool SameShortText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  if (a.size() < 8 || a.size() > 16) return std::memcmp(a.data(), b.data(), a.size()) == 0;
  uint64_t a1 = 0;
  uint64_t a2 = 0;
  uint64_t b1 = 0;
  uint64_t b2 = 0;
  std::memcpy(&a1, a.data(), 8);
  std::memcpy(&b1, b.data(), 8);
  std::memcpy(&a2, a.data() + a.size() - 8, 8);
  std::memcpy(&b2, b.data() + b.size() - 8, 8);
  return ((a1 ^ b1) | (a2 ^ b2)) == 0;
}

// The bytes at `p` as a little-endian number: byte i at bits 8i.
template <typename Word>
VINTREL_ALWAYS_INLINE Word LoadLittle(const char* p) {
  Word word = 0;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&word, p, sizeof word);
  } else {
    for (std::size_t i = 0; i < sizeof word; ++i) word |= Word{static_cast<unsigned char>(p[i])} << (8 * i);
  }
  return word;
}

// The shape of nearly every line of a log: the date the line before carried,
// a TAB, "hh:mm:ss", a comma and milliseconds or not, a TAB. Read that way
// without searching, the line gives what RecognizeEntry gives; false leaves
// any other line to it, the cursor as it was.
VINTREL_ALWAYS_INLINE bool RecognizeUsualEntry(SourceCursor& cursor, std::string_view line) {
  const std::string& date = cursor.lastDateText;
  const std::size_t dateSize = date.size();
  // Where characters are walked, a byte may be part of another character.
  if (!cursor.lastDateValid || text_locale::gClasses.characterWalk || line.size() < dateSize + 10 ||
      line[dateSize] != '\t' || !SameShortText(std::string_view(line.data(), dateSize), date)) {
    return false;
  }
  // Digits become 0-9 and colons 0; then adding 0x76 to a digit, or 0x7F to
  // a colon, sets its high bit exactly when the byte was another.
  const char* time = line.data() + dateSize + 1;
  constexpr uint64_t kHighBits = 0x8080808080808080ull;
  const uint64_t clock = LoadLittle<uint64_t>(time) ^ 0x30303A30303A3030ull;
  if (((clock + 0x76767F76767F7676ull) | clock) & kHighBits) return false;
  // Each pair of digits as one number in the first byte of the pair.
  const uint64_t pairs = clock * 10 + (clock >> 8);
  const auto hour = static_cast<uint16_t>(pairs & 0xFF);
  const auto minute = static_cast<uint16_t>((pairs >> 24) & 0xFF);
  const auto second = static_cast<uint16_t>((pairs >> 48) & 0xFF);
  if (hour > 23 || minute > 59 || second > 59) return false;
  SubSecond subSecond = 0;
  if (time[8] == ',') {
    // Three digits and the TAB.
    if (line.size() < dateSize + 14) return false;
    const uint32_t milli = LoadLittle<uint32_t>(time + 9) ^ 0x09303030u;
    if (((milli + 0x7F767676u) | milli) & 0x80808080u) return false;
    subSecond = (milli & 0xFF) * 100 + ((milli >> 8) & 0xFF) * 10 + ((milli >> 16) & 0xFF);
  } else if (time[8] != '\t') {
    return false;
  }
  EntryTime& entryTime = cursor.entryTime;
  entryTime.year = static_cast<uint16_t>(cursor.lastDate.year);
  entryTime.month = static_cast<uint16_t>(cursor.lastDate.month);
  entryTime.day = static_cast<uint16_t>(cursor.lastDate.day);
  entryTime.hour = hour;
  entryTime.minute = minute;
  entryTime.second = second;
  entryTime.valid = true;
  cursor.subSecond = subSecond;
  return true;
}

// Whether `line` is an entry; if so, the cursor takes its time stamp.
bool RecognizeEntry(SourceCursor& cursor, std::string_view line, const DateConventions& conventions) {
  if (line.empty()) return false;
  constexpr std::size_t kNone = std::string_view::npos;
  const std::size_t firstTab = FindChar(line, '\t');
  if (firstTab == kNone) return false;
  const std::size_t secondTab = FindChar(line, '\t', firstTab + 1);
  if (secondTab == kNone) return false;

  // Views made from positions known to lie inside: substr's range check
  // would cost a call per field on every line.
  const std::string_view dateText = TrimView(std::string_view(line.data(), firstTab));
  const std::string_view timeField(line.data() + firstTab + 1, secondTab - firstTab - 1);
  std::string_view timeText = timeField;
  std::string_view subSecondText;
  const std::size_t comma = FindLastChar(timeField, ',');
  if (comma != kNone) {
    timeText = std::string_view(timeField.data(), comma);
    subSecondText = TrimView(std::string_view(timeField.data() + comma + 1, timeField.size() - comma - 1));
  }
  timeText = TrimView(timeText);

  // Consecutive lines mostly carry the same date. A date outside the range
  // of entry times makes no entry, so it counts as none.
  if (!SameShortText(dateText, cursor.lastDateText)) {
    cursor.lastDateText.assign(dateText);
    CalendarDate& read = cursor.lastDate;
    cursor.lastDateValid = ParseDateText(dateText, conventions, read);
    if (cursor.lastDateValid && cursor.expectedDay != nullptr) PreferReadingNear(read, *cursor.expectedDay);
    cursor.lastDateValid = cursor.lastDateValid && MakeEntryTime(read.year, read.month, read.day, 0, 0, 0).valid;
  }
  if (!cursor.lastDateValid) return false;
  const CalendarDate& date = cursor.lastDate;

  TimeOfDay time;
  SubSecond subSecond = 0;
  if (!timeText.empty()) {
    if (!ParseTimeText(timeText, conventions, time)) return false;
    subSecond = ParseSubSecond(subSecondText);
    if (!subSecondText.empty() && !IsAsciiDigit(subSecondText.back())) {
      TakeDesignatorBehindSubSecond(timeText, subSecondText, conventions, time);
    }
  }
  // Set field by field: a time built aside and copied whole would be read
  // back before its parts are stored, at a stall on every line.
  if (!SetEntryTime(cursor.entryTime, date.year, date.month, date.day, time.hour, time.minute, time.second)) {
    return false;
  }
  cursor.subSecond = subSecond;
  return true;
}

// Splits a merged line into its system's name and the line as logged; false
// for a line without a name.
bool TakeSystemName(std::string_view& line) {
  const std::size_t tab = FindChar(line, '\t');
  if (tab == std::string_view::npos) return false;
  line.remove_prefix(tab + 1);
  return true;
}

}  // namespace

EntryTime MakeEntryTime(int year, int month, int day, int hour, int minute, int second) {
  EntryTime time;
  SetEntryTime(time, year, month, day, hour, minute, second);
  return time;
}

bool SetEntryTime(EntryTime& time, int year, int month, int day, int hour, int minute, int second) {
  if (year < 100 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) || hour < 0 ||
      hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) {
    return false;
  }
  time.year = static_cast<uint16_t>(year);
  time.month = static_cast<uint16_t>(month);
  time.day = static_cast<uint16_t>(day);
  time.hour = static_cast<uint16_t>(hour);
  time.minute = static_cast<uint16_t>(minute);
  time.second = static_cast<uint16_t>(second);
  time.valid = true;
  return true;
}

bool IsEarlier(const EntryTime& a, const EntryTime& b) { return a.valid && b.valid && CompareTimes(a, b) < 0; }

bool IsLater(const EntryTime& a, const EntryTime& b) { return a.valid && b.valid && CompareTimes(a, b) > 0; }

SubSecond ParseSubSecond(std::string_view text) {
  // Milliseconds, on nearly every line that has a part of a second.
  if (text.size() == 3 && IsAsciiDigit(text[0]) && IsAsciiDigit(text[1]) && IsAsciiDigit(text[2])) {
    return static_cast<SubSecond>((text[0] - '0') * 100 + (text[1] - '0') * 10 + (text[2] - '0'));
  }
  // Other digits alone.
  if (!text.empty() && text.size() <= 9) {
    SubSecond value = 0;
    std::size_t i = 0;
    for (; i < text.size() && IsAsciiDigit(text[i]); ++i) value = value * 10 + static_cast<SubSecond>(text[i] - '0');
    if (i == text.size()) return value;
  }
  // Stored as the unsigned two's complement, so that a negative number sorts
  // after every other of its second.
  return static_cast<SubSecond>(ParseDecimal(text));
}

namespace {

// Runs of digits in `text`, counted up to `enough`.
int DigitRuns(std::string_view text, int enough) {
  int runs = 0;
  bool inDigits = false;
  for (const char c : text) {
    const bool digit = IsAsciiDigit(c);
    if (digit && !inDigits && ++runs == enough) break;
    inDigits = digit;
  }
  return runs;
}

}  // namespace

bool IsStampShaped(std::string_view line) {
  // Most lines that are no entries have no TAB at all: found at once.
  const std::size_t firstTab = FindChar(line, '\t');
  if (firstTab == std::string_view::npos || DigitRuns(line.substr(0, firstTab), 3) < 3) return false;
  const std::string_view rest = line.substr(firstTab + 1);
  return DigitRuns(rest.substr(0, FindChar(rest, '\t')), 2) >= 2;
}

// A line that is no entry: never merged, so counted where it may be a loss.
VINTREL_NOINLINE void NoteLineWithoutEntry(SourceCursor& cursor, std::string_view line) {
  if (TrimView(line).empty()) return;
  if (cursor.sawEntry) ++cursor.textAfterEntry;
  if (!IsStampShaped(line)) return;
  if (cursor.unreadStamps++ == 0) cursor.firstUnreadStamp.assign(line.substr(0, kUnreadStampBytes));
}

// Any line but one of the usual shape: kept out of the loop that reads those,
// as is the count of those that are no entries.
VINTREL_NOINLINE bool RecognizeOtherEntry(SourceCursor& cursor, std::string_view line) {
  if (RecognizeEntry(cursor, line, cursor.conventions != nullptr ? *cursor.conventions : UserDateConventions())) {
    return true;
  }
  NoteLineWithoutEntry(cursor, line);
  return false;
}

bool ReadNextEntry(SourceCursor& cursor) {
  // A cursor not open reads no line and is exhausted below.
  std::string_view line;
  while (cursor.file.NextLine(line)) {
    std::string_view logged = line;
    if (cursor.namedLines && !TakeSystemName(logged)) continue;
    if (!RecognizeUsualEntry(cursor, logged) && !RecognizeOtherEntry(cursor, logged)) {
      if (!cursor.sawText && !TrimView(logged).empty()) cursor.sawText = true;
      continue;
    }
    cursor.line = line;
    cursor.sawText = true;
    cursor.sawEntry = true;
    if (cursor.clockChanges != nullptr) TakeClockPass(cursor);
    cursor.file.PrefetchNextLine();
    return true;
  }
  ExhaustCursor(cursor);
  return false;
}

bool RecognizeEntryText(SourceCursor& cursor, std::string_view logged) {
  return RecognizeUsualEntry(cursor, logged) || RecognizeOtherEntry(cursor, logged);
}

}  // namespace vintrel
