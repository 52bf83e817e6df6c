#include "merge/earlier_result.h"

#include "merge/entry.h"
#include "merge/merge.h"
#include "text/text_helpers.h"

namespace vintrel {

namespace {

// Enough entries to tell a day's result from another day's, few enough to
// cost nothing beside the merge.
constexpr int kEntriesLooked = 1000;

bool BeginsWithHeading(const std::string& outputPath) {
  TextFile output;
  OpenFailure failure;
  if (!output.OpenForReading(outputPath, failure)) return false;
  std::string first;
  const bool read = output.ReadLineAppend(first);
  output.Close();
  const std::string_view heading = kMergedHeading.substr(0, kMergedHeading.find('\n'));
  return read && TrimView(first) == heading;
}

}  // namespace

bool IsResultOfTheDay(const std::string& outputPath, const std::string& mergedPath, std::string_view filterDate) {
  CalendarDate day;
  if (!ReadFilterDate(filterDate, day) || !BeginsWithHeading(outputPath)) return false;
  SourceCursor cursor;
  OpenFailure failure;
  if (!cursor.file.OpenForReading(mergedPath, failure)) return false;
  cursor.namedLines = true;
  cursor.expectedDay = &day;
  int looked = 0;
  int ofTheDay = 0;
  while (looked < kEntriesLooked && ReadNextEntry(cursor)) {
    ++looked;
    const EntryTime& time = cursor.entryTime;
    if (time.year == day.year && time.month == day.month && time.day == day.day) ++ofTheDay;
  }
  cursor.file.Close();
  return 2 * ofTheDay > looked;
}

}  // namespace vintrel
