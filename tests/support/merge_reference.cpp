/*
 * Holds a plain reference for the merge order: entries compare by calendar fields and then
 * subSecond, and the earliest valid cursor is found by one linear scan.
 */
#include "support/merge_reference.h"

#include <tuple>

namespace vintrel::test {

namespace {

// The tuple compares year first and subSecond last, so tuple < gives time order.
auto Order(const SourceCursor& cursor) {
  const EntryTime& t = cursor.entryTime;
  return std::make_tuple(t.year, t.month, t.day, t.hour, t.minute, t.second, cursor.subSecond);
}

}  // namespace

bool SameEntryTime(const EntryTime& a, const EntryTime& b) {
  return a.valid && b.valid &&
         std::tie(a.year, a.month, a.day, a.hour, a.minute, a.second) ==
             std::tie(b.year, b.month, b.day, b.hour, b.minute, b.second);
}

bool SelectEarliest(std::span<const SourceCursor> cursors, int& index) {
  index = -1;
  for (std::size_t i = 0; i < cursors.size(); ++i) {
    if (!cursors[i].entryTime.valid) continue;
    // A strict < keeps the earlier of two equal cursors, so ties go to the lowest index.
    if (index < 0 || Order(cursors[i]) < Order(cursors[static_cast<std::size_t>(index)])) index = static_cast<int>(i);
  }
  return index >= 0;
}

}  // namespace vintrel::test
