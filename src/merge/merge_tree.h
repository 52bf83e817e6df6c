#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "merge/entry.h"
#include "platform/compiler.h"

namespace vintrel {

/// Tournament (loser) tree over the cursors of a merge: finds the same cursor
/// as SelectEarliest (earliest time, then smallest subSecond, then lowest
/// index) in O(log n) per entry instead of a scan over every cursor.
struct MergeTree {
  // The whole order in one number: packed EntryTime (all ones when the cursor
  // holds no entry), subSecond, cursor index; one compare, no branches.
  using Key = Uint128;
  std::vector<Key> keys;        // per cursor, as last seen
  std::vector<uint32_t> loser;  // internal nodes 1..n-1; node 0 unused
  uint32_t winner = 0;
};

/// Builds the tree from the cursors' current entries.
void BuildMergeTree(MergeTree& tree, std::span<const SourceCursor> cursors);

/// Takes in the new current entry of cursor `index` (the last winner).
void ReplayMergeTree(MergeTree& tree, std::span<const SourceCursor> cursors, uint32_t index);

/// The earliest cursor; false, with `index` -1, when none holds an entry.
bool MergeTreeWinner(const MergeTree& tree, int& index);

}  // namespace vintrel
