#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "merge/entry.h"
#include "platform/file.h"

namespace vintrel {

struct ByteTap;

/// What the merge made of one source.
struct SourceOutcome {
  bool readWhole = false;         // opened and read to its end without error
  bool textWithoutEntry = false;  // it had text, but not one entry: none of it is merged
  platform::FileStamp endStamp;   // the file as its reading ended
};

/// Writes the merged file at `outputPath`, with no more than `access`: the
/// heading, then every entry of every source in time order, each behind its
/// system name. False when the list is empty, no source can be opened, the
/// output cannot be created, or a read or write error lost entries; the
/// output is created only once a source is open. When `outcomes` is given, it
/// receives one per source. When `tap` is given, it is fed every byte of the
/// merged file.
bool MergeFiles(int32_t logfileNameType, const std::vector<std::string>& sourceList, const std::string& outputPath,
                const platform::FileAccess& access, std::vector<SourceOutcome>* outcomes = nullptr,
                ByteTap* tap = nullptr);

/// -1 when a comes first, 1 when b comes first, 0 for the same place, 255
/// when neither holds an entry.
int CompareEntries(const SourceCursor& a, const SourceCursor& b);

/// The cursor with the earliest entry (then smallest subSecond, then lowest
/// index). False, with `index` -1, when no cursor holds an entry.
bool SelectEarliest(std::span<const SourceCursor> cursors, int& index);

}  // namespace vintrel
