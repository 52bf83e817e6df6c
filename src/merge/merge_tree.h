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
  // holds no entry), subSecond, cursor index in the low 32 bits; one compare,
  // no branches.
  using Key = Uint128;
  // Internal nodes 1..n-1 (node 0 unused), each with the key of the loser of
  // its match: a match reads one node, not a node and then a cursor's key.
  std::vector<Key> loser;
  Key winner = 0;
};

/// Builds the tree from the cursors' current entries.
void BuildMergeTree(MergeTree& tree, std::span<const SourceCursor> cursors);

/// Takes in the new current entry of cursor `index` (the last winner).
void ReplayMergeTree(MergeTree& tree, std::span<const SourceCursor> cursors, uint32_t index);

/// The earliest cursor; false, with `index` -1, when none holds an entry.
bool MergeTreeWinner(const MergeTree& tree, int& index);

/// Where the clock's turns stand in a key's time: above the packed local time.
inline constexpr int kClockTurnsShift = 40;

/// The winner's time as written and sub-second number, without its index
/// and without the clock's turns: equal for entries of the same time stamp,
/// also an hour apart on the night the clocks go back.
inline MergeTree::Key WinnerStamp(const MergeTree& tree) {
  return (tree.winner >> 32) & ~(MergeTree::Key{0xFF} << (64 + kClockTurnsShift - 32));
}

}  // namespace vintrel
