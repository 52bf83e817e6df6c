#include "merge/entry.h"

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

void Exhaust(SourceCursor& cursor) {
  cursor.entryTime = EntryTime();
  cursor.subSecond = 0;
  cursor.mergedLine.clear();
  // The merge tells a read error from the end of the file by FileError,
  // which the close keeps.
  if (cursor.file.IsOpen() && cursor.file.Error() == 0) cursor.file.Stamp(cursor.endStamp);
  cursor.file.Close();
}

// Whether `line` is an entry; if so, the cursor takes its time stamp.
bool RecognizeEntry(SourceCursor& cursor, std::string_view line, const DateConventions& conventions) {
  if (line.empty()) return false;
  const int32_t first_tab = FindChar(line, '\t');
  if (first_tab < 0) return false;
  const int32_t second_tab = FindChar(line, '\t', first_tab + 1);
  if (second_tab < 0) return false;

  // Views made from positions known to lie inside: substr's range check
  // would cost a call per field on every line.
  const std::string_view date_text = TrimView(std::string_view(line.data(), static_cast<std::size_t>(first_tab)));
  const std::string_view time_field(line.data() + first_tab + 1, static_cast<std::size_t>(second_tab - first_tab - 1));
  std::string_view time_text = time_field;
  std::string_view sub_second_text;
  const int32_t comma = FindLastChar(time_field, ',');
  if (comma >= 0) {
    time_text = std::string_view(time_field.data(), static_cast<std::size_t>(comma));
    sub_second_text = TrimView(std::string_view(time_field.data() + comma + 1, time_field.size() - comma - 1));
  }
  time_text = TrimView(time_text);

  // Consecutive lines mostly carry the same date.
  if (date_text != cursor.lastDateText) {
    cursor.lastDateText.assign(date_text);
    cursor.lastDateValid = ParseDateText(date_text, conventions, cursor.lastDate);
  }
  if (!cursor.lastDateValid) return false;
  const CalendarDate& date = cursor.lastDate;

  TimeOfDay time;
  SubSecond sub_second = 0;
  if (!time_text.empty()) {
    if (!ParseTimeText(time_text, conventions, time)) return false;
    sub_second = ParseSubSecond(sub_second_text);
  }
  const EntryTime entry_time = MakeEntryTime(date.year, date.month, date.day, time.hour, time.minute, time.second);
  if (!entry_time.valid) return false;

  cursor.entryTime = entry_time;
  cursor.subSecond = sub_second;
  return true;
}

}  // namespace

EntryTime MakeEntryTime(int year, int month, int day, int hour, int minute, int second) {
  EntryTime time;
  if (year < 100 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) || hour < 0 ||
      hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) {
    return time;
  }
  time.year = static_cast<uint16_t>(year);
  time.month = static_cast<uint16_t>(month);
  time.day = static_cast<uint16_t>(day);
  time.hour = static_cast<uint16_t>(hour);
  time.minute = static_cast<uint16_t>(minute);
  time.second = static_cast<uint16_t>(second);
  time.valid = true;
  return time;
}

bool IsEarlier(const EntryTime& a, const EntryTime& b) { return a.valid && b.valid && CompareTimes(a, b) < 0; }

bool IsLater(const EntryTime& a, const EntryTime& b) { return a.valid && b.valid && CompareTimes(a, b) > 0; }

SubSecond ParseSubSecond(std::string_view text) {
  // Stored as the unsigned two's complement, so that a negative number sorts
  // after every other of its second.
  return static_cast<SubSecond>(ParseDecimal(text));
}

bool ReadNextEntry(SourceCursor& cursor) {
  if (!cursor.file.IsOpen()) {
    Exhaust(cursor);
    return false;
  }
  const DateConventions& conventions = cursor.conventions != nullptr ? *cursor.conventions : UserDateConventions();

  // The line is read straight behind the system name: the merged line needs
  // no copy of its own.
  cursor.mergedLine.assign(cursor.systemName);
  cursor.mergedLine.push_back('\t');
  const std::size_t prefix = cursor.mergedLine.size();
  for (;;) {
    cursor.mergedLine.resize(prefix);
    if (!cursor.file.ReadLineAppend(cursor.mergedLine)) break;
    const std::string_view line(cursor.mergedLine.data() + prefix, cursor.mergedLine.size() - prefix);
    if (!RecognizeEntry(cursor, line, conventions)) {
      if (!cursor.sawText && !TrimView(line).empty()) cursor.sawText = true;
      continue;
    }
    cursor.sawText = true;
    cursor.sawEntry = true;
    cursor.file.PrefetchNextLine();
    return true;
  }
  Exhaust(cursor);
  return false;
}

}  // namespace vintrel
