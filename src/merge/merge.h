#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "merge/entry.h"

namespace vintrel {

struct ByteTap;

/// Writes the merged file at `outputPath`: the heading, then every entry of
/// every source in time order, each behind its system name. False when the
/// list is empty, the output cannot be created, or a read or write error lost
/// entries. When `merged` is given, it receives one flag per source: true
/// when that source was opened and read to its end.
/// When `tap` is given, it is fed every byte of the merged file.
bool MergeFiles(int32_t logfileNameType, const std::vector<std::string>& sourceList,
                const std::string& outputPath, std::vector<bool>* merged = nullptr, ByteTap* tap = nullptr);

/// -1 when a comes first, 1 when b comes first, 0 for the same place, 255
/// when neither holds an entry.
int CompareEntries(const SourceCursor& a, const SourceCursor& b);

/// The cursor with the earliest entry (then smallest subSecond, then lowest
/// index). False, with `index` -1, when no cursor holds an entry.
bool SelectEarliest(std::span<const SourceCursor> cursors, int& index);

}  // namespace vintrel
