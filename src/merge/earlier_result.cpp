#include "merge/earlier_result.h"

#include "merge/clock_change.h"
#include "merge/merge.h"
#include "text/text_helpers.h"

namespace vintrel {

namespace {

// Enough entries to tell a day's result from another day's, few enough to
// cost nothing beside the merge.
constexpr int kEntriesLooked = 1000;

std::string_view HeadingLine(int number) {
  std::string_view heading = kMergedHeading;
  for (int i = 0; i < number; ++i) heading.remove_prefix(heading.find('\n') + 1);
  return TrimView(heading.substr(0, heading.find('\n')));
}

// The first two lines of the file at `path`.
bool ReadFirstLines(const std::string& path, std::string& first, std::string& second) {
  TextFile file;
  OpenFailure failure;
  if (!file.OpenForReading(path, failure)) return false;
  const bool read = file.ReadLine(first);
  if (!read || !file.ReadLine(second)) second.clear();
  file.Close();
  return read;
}

bool BeginsWithHeading(const std::string& path) {
  std::string first;
  std::string second;
  return ReadFirstLines(path, first, second) && TrimView(first) == HeadingLine(0);
}

// The duplicate removal writes the heading's empty line as one blank.
bool IsReducedForm(const std::string& path) {
  std::string first;
  std::string second;
  return ReadFirstLines(path, first, second) && second == " ";
}

}  // namespace

bool IsResultOfTheDay(const std::string& path, std::string_view filterDate) {
  CalendarDate day;
  if (path.empty() || !ReadFilterDate(filterDate, day) || !BeginsWithHeading(path)) return false;
  SourceCursor cursor;
  OpenFailure failure;
  if (!cursor.file.OpenForReading(path, failure)) return false;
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

std::vector<EarlierResult> EarlierResultsOfTheDay(const std::string& outputPath, const std::string& backupPath,
                                                  std::string_view filterDate) {
  const bool atOutput = IsResultOfTheDay(outputPath, filterDate);
  // An output named as its own backup is one file.
  const bool atBackup = backupPath != outputPath && IsResultOfTheDay(backupPath, filterDate);
  std::vector<EarlierResult> results;
  if (atBackup) results.push_back(EarlierResult{backupPath, false});
  if (atOutput && (!atBackup || !IsReducedForm(outputPath))) results.push_back(EarlierResult{outputPath, atBackup});
  return results;
}

bool IsCarriedLine(std::string_view line) {
  const std::string_view text = TrimView(line);
  return !text.empty() && text != HeadingLine(0) && text != HeadingLine(2);
}

bool ReadNextCarriedEntry(SourceCursor& cursor) {
  std::string_view line;
  while (cursor.file.NextLine(line)) {
    if (!IsCarriedLine(line)) continue;
    const std::size_t tab = FindChar(line, '\t');
    if (tab == std::string_view::npos || !RecognizeEntryText(cursor, line.substr(tab + 1))) {
      // A line this run cannot read as an entry keeps its place after the
      // entry before it.
      if (!cursor.entryTime.valid) {
        cursor.entryTime = MakeEntryTime(100, 1, 1, 0, 0, 0);
        cursor.subSecond = 0;
      }
    }
    cursor.line = line;
    if (cursor.clockChanges != nullptr) TakeClockPass(cursor);
    return true;
  }
  ExhaustCursor(cursor);
  return false;
}

}  // namespace vintrel
