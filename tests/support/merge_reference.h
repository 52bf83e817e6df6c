#pragma once

// The merge's order written the plain way, to hold the merge tree against.

#include <span>

#include "merge/entry.h"

namespace vintrel::test {

/// True when both are valid and name the same second.
bool SameEntryTime(const EntryTime& a, const EntryTime& b);

/// The cursor with the earliest entry (then smallest subSecond, then lowest
/// index), by a scan over all of them. False, with `index` -1, when no cursor
/// holds an entry.
bool SelectEarliest(std::span<const SourceCursor> cursors, int& index);

}  // namespace vintrel::test
