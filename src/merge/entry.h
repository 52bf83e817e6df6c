#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "merge/date_time.h"
#include "text/text_file.h"

namespace vintrel {

struct RepeatedSpan;

/// Time stamp of one entry, to the whole second.
struct EntryTime {
  uint16_t year = 0;
  uint16_t month = 0;
  uint16_t day = 0;
  uint16_t hour = 0;
  uint16_t minute = 0;
  uint16_t second = 0;
  bool valid = false;
};

/// Valid when the six numbers name an existing second between
/// 0100-01-01 00:00:00 and 9999-12-31 23:59:59 (Gregorian calendar).
EntryTime MakeEntryTime(int year, int month, int day, int hour, int minute, int second);

/// Sets `time` to the six numbers when they make a valid time (see
/// MakeEntryTime); false, and `time` left as it was, when they do not.
bool SetEntryTime(EntryTime& time, int year, int month, int day, int hour, int minute, int second);

/// Both false when either side is invalid.
bool IsEarlier(const EntryTime& a, const EntryTime& b);
bool IsLater(const EntryTime& a, const EntryTime& b);

/// Orders entries within one second: the number after the last comma of the
/// time field, read as an integer.
using SubSecond = uint32_t;

/// atoi-style: blanks, sign, digits; clamped to the 32-bit range; stored as
/// the unsigned two's complement (-1 gives 4294967295).
SubSecond ParseSubSecond(std::string_view text);

/// Merge state of one source file. A whole number of cache lines: the merge
/// finds a cursor by its index with one shift, and no two share a line. What
/// reading each entry touches comes first, the file's reading state right
/// behind it: among thousands of sources read by turns, a cursor's turn then
/// costs as few cache lines as it can.
struct alignas(64) SourceCursor {
  EntryTime entryTime;
  SubSecond subSecond = 0;
  // The entry's line as read (a named line whole, its name included); a view
  // into the file's buffer until the cursor moves on. Its merged line is
  // systemName, TAB, line (a named line as it stands).
  std::string_view line;
  std::string systemName;

  // Whether any line held more than white space, and whether any was an
  // entry: a source of text without a single entry is in no merged file.
  bool sawText = false;
  bool sawEntry = false;
  // A merged file read again: each line begins with its system's name and a
  // TAB, and is merged as it stands.
  bool namedLines = false;
  // An earlier result being carried over (see CarriedLines): its lines are
  // left out where written already, from the sources or, with
  // `carriedAfterOther`, also from the earlier result read before it.
  bool carried = false;
  bool carriedAfterOther = false;

  // The spans of local time that the clocks run through twice on the days
  // read (null when there are none, as on nearly every day): each entry in
  // one is placed in the source's first or second pass through it, and
  // `clockTurns` counts how often the clocks went back before its instant,
  // which the merge orders by. See TakeClockPass.
  uint8_t clockTurns = 0;
  uint8_t secondPasses = 0;  // bit i: the source is in its second pass through span i
  const std::vector<RepeatedSpan>* clockChanges = nullptr;
  int64_t lastLocalSeconds = std::numeric_limits<int64_t>::min();

  // Conventions for dates and times; null means the user's.
  const DateConventions* conventions = nullptr;
  // The day the entries should carry (the FilterDate), when known: a date
  // that reads both ways is read the way that lies near it.
  const CalendarDate* expectedDay = nullptr;

  // Reused between calls so that reading allocates nothing per line.
  std::string lastDateText;
  CalendarDate lastDate;
  bool lastDateValid = false;

  TextFile file;

  // The file as it was when its reading ended (valid once read to its end).
  platform::FileStamp endStamp;

  // Lines that are no entries and so in no merged file: those with more than
  // white space after the first entry (continuation text), and those that
  // look like entries but whose date or time did not read, with the first
  // bytes of the first of them.
  uint64_t textAfterEntry = 0;
  uint64_t unreadStamps = 0;
  std::string firstUnreadStamp;
};

/// The bytes at the start of a cursor that reading its next entry touches:
/// its own fields up to `file`, and the file's reading state.
inline constexpr std::size_t kHotCursorBytes = 256;

/// Longest start of a line kept of the first unread stamp.
inline constexpr std::size_t kUnreadStampBytes = 80;

/// True when `line` was meant as an entry: its first TAB-separated field
/// holds at least three runs of digits and its second at least two (a date
/// and a time), whether or not they read.
bool IsStampShaped(std::string_view line);

/// Moves the cursor to the next entry of its file. True when it holds one;
/// false when the file is at its end or not open: the cursor is then
/// exhausted (file closed, entryTime invalid, subSecond 0, line empty).
bool ReadNextEntry(SourceCursor& cursor);

/// Whether `logged` (a line as its source holds it) is an entry; if so, the
/// cursor takes its time stamp, else its time stamp stays as it was.
bool RecognizeEntryText(SourceCursor& cursor, std::string_view logged);

/// Leaves the cursor exhausted: file closed, no entry.
void ExhaustCursor(SourceCursor& cursor);

}  // namespace vintrel
