// ReadNextEntry over arbitrary files, against a plain model of which lines are
// entries: every entry it gives has a valid time stamp and is the model's
// next entry, and the cursor ends exhausted.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "merge/entry.h"
#include "text/text_helpers.h"

using namespace vintrel;

namespace {

// The model's view of one entry: its time, the sub-second taken after the last comma, and the
// whole line, compared with cursor.line.
struct ModelEntry {
  EntryTime time;
  SubSecond sub_second = 0;
  std::string line;
};

// atoi with a clamp to 32 bits, then the two's complement.
SubSecond ModelSubSecond(std::string_view text) {
  // Leading spaces and one sign are skipped, then digits are read up to the first non-digit; text
  // with no digits gives 0.
  std::size_t i = 0;
  while (i < text.size() && IsSpaceByte(static_cast<unsigned char>(text[i]))) ++i;
  int64_t sign = 1;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) sign = text[i++] == '-' ? -1 : 1;
  int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    // Saturating at 2^40 keeps value * 10 far from int64 overflow, and since 2^40 is above the
    // int32 range, the clamp below still gives the right result, e.g. 99999999999 becomes
    // 2147483647.
    if (value > int64_t{1} << 40) value = int64_t{1} << 40;
  }
  value *= sign;
  if (value > std::numeric_limits<int32_t>::max()) value = std::numeric_limits<int32_t>::max();
  if (value < std::numeric_limits<int32_t>::min()) value = std::numeric_limits<int32_t>::min();
  return static_cast<SubSecond>(value);
}

// A line without two tabs is no entry. The date comes before the first tab and the time between
// the tabs; for " 14:07:09,250 " the time text is "14:07:09" and the sub-second text "250 ", which
// reads as 250.
bool ModelEntryOf(const std::string& line, const DateConventions& conventions, ModelEntry& entry) {
  const std::size_t first_tab = line.find('\t');
  if (first_tab == std::string::npos) return false;
  const std::size_t second_tab = line.find('\t', first_tab + 1);
  if (second_tab == std::string::npos) return false;
  const std::string_view view = line;
  const std::string_view date_text = TrimView(view.substr(0, first_tab));
  std::string_view time_text = view.substr(first_tab + 1, second_tab - first_tab - 1);
  std::string_view sub_text;
  const std::size_t comma = time_text.rfind(',');
  if (comma != std::string_view::npos) {
    sub_text = time_text.substr(comma + 1);
    time_text = time_text.substr(0, comma);
  }
  time_text = TrimView(time_text);

  CalendarDate date;
  if (!ParseDateText(date_text, conventions, date)) return false;
  TimeOfDay time;
  entry.sub_second = 0;
  // An empty time text skips the time parse and leaves the sub-second at 0, whatever follows a
  // comma.
  if (!time_text.empty()) {
    if (!ParseTimeText(time_text, conventions, time)) return false;
    entry.sub_second = ModelSubSecond(sub_text);
  }
  entry.time = MakeEntryTime(date.year, date.month, date.day, time.hour, time.minute, time.second);
  entry.line = line;
  // Only a time that MakeEntryTime marks valid makes the line an entry.
  return entry.time.valid;
}

bool SameTime(const EntryTime& a, const EntryTime& b) {
  return a.valid == b.valid && a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour &&
         a.minute == b.minute && a.second == b.second;
}

void CheckExhausted(const SourceCursor& cursor, const char* when) {
  // Exhausted means the file is closed, the time is invalid, the sub-second is zero and the line
  // is empty.
  if (cursor.file.IsOpen() || cursor.entryTime.valid || cursor.subSecond != 0 || !cursor.line.empty()) {
    fuzz::Fail("cursor not exhausted %s", when);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::QuietConsole();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  fuzz::Input input{data, size};
  const uint8_t setup = input.Byte();
  const uint8_t small = input.Byte();
  const std::string_view bytes = input.Rest();

  // The three orders, each with a separator its locales use.
  DateConventions conventions;
  conventions.order = static_cast<DateOrder>(setup % 3);
  // The separator follows the same setup % 3 that picks the order.
  conventions.dateSeparator = "./-"[setup % 3];
  if (setup & 0x10) {
    conventions.am = "AM";
    conventions.pm = "PM";
  }
  // Bits 6-7 pick the name; the value 3 wraps to index 0.
  static const char* const kSystemNames[] = {"Alpha", "", "Sys tem"};

  const std::string path = fuzz::ScratchFolder() + "source.log";
  fuzz::WriteBytes(path, bytes);

  SourceCursor cursor;
  // Small read buffers move the block edges through the lines.
  if (setup & 0x20) cursor.file.SetBufferSize(1 + small % 61);
  OpenFailure failure;
  if (!cursor.file.OpenForReading(path, failure)) fuzz::Fail("open failed: %d", static_cast<int>(failure.reason));
  cursor.conventions = &conventions;
  cursor.systemName = kSystemNames[(setup >> 6) % 3];

  std::vector<ModelEntry> expected;
  // ReferenceLines stops at the first 0x1A, so the model holds only entries before that mark.
  for (const fuzz::RefLine& line : fuzz::ReferenceLines(bytes)) {
    ModelEntry entry;
    if (ModelEntryOf(line.text, conventions, entry)) expected.push_back(std::move(entry));
  }

  std::size_t index = 0;
  while (ReadNextEntry(cursor)) {
    if (!cursor.entryTime.valid) fuzz::Fail("entry %zu has an invalid time stamp", index);
    if (!cursor.file.IsOpen()) fuzz::Fail("entry %zu came with its file closed", index);
    // An entry beyond the model's count fails here before expected is indexed.
    if (index >= expected.size()) fuzz::Fail("entry %zu %s is no entry", index, fuzz::Show(cursor.line).c_str());
    const ModelEntry& model = expected[index];
    if (std::string(cursor.line) != model.line) {
      fuzz::Fail("entry %zu is %s, expected the line %s", index, fuzz::Show(cursor.line).c_str(),
                 fuzz::Show(model.line).c_str());
    }
    if (!SameTime(cursor.entryTime, model.time) || cursor.subSecond != model.sub_second) {
      fuzz::Fail("entry %zu %s has the wrong time stamp", index, fuzz::Show(model.line).c_str());
    }
    ++index;
  }
  if (index != expected.size()) fuzz::Fail("%zu entries read, %zu expected", index, expected.size());
  CheckExhausted(cursor, "at the end");
  if (cursor.file.Error() != 0) fuzz::Fail("read error %d", cursor.file.Error());
  // A further call must give nothing and leave the cursor as exhausted as before.
  if (ReadNextEntry(cursor)) fuzz::Fail("an exhausted cursor gave an entry");
  CheckExhausted(cursor, "after a further call");
  return 0;
}
