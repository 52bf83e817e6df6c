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

/// The earliest cursor; false, with `index` -1, when none holds an entry.
bool MergeTreeWinner(const MergeTree& tree, int& index);

/// Where the clock's turns stand in a key's time: above the packed local time.
inline constexpr int kClockTurnsShift = 40;

/// The packed time of a cursor that holds no entry: after every other.
inline constexpr uint64_t kNoEntryTime = ~uint64_t{0};

/// A cursor's place in the merge's order.
inline MergeTree::Key MergeTreeKey(const SourceCursor& cursor, uint32_t index) {
  const EntryTime& t = cursor.entryTime;
  // Local time, after the times the clocks went back before the entry: the
  // order of the instants.
  const uint64_t time = !t.valid ? kNoEntryTime
                                 : (uint64_t{cursor.clockTurns} << kClockTurnsShift) | (uint64_t{t.year} << 26) |
                                       (uint64_t{t.month} << 22) | (uint64_t{t.day} << 17) | (uint64_t{t.hour} << 12) |
                                       (uint64_t{t.minute} << 6) | uint64_t{t.second};
  return (MergeTree::Key{time} << 64) | (MergeTree::Key{cursor.subSecond} << 32) | index;
}

/// The cursor a winner's key names.
inline uint32_t KeyIndex(MergeTree::Key key) { return static_cast<uint32_t>(key); }

/// Up to this many sources, the loop of every line finds its next cursor in
/// the caches.
inline constexpr std::size_t kFewSources = 64;

/// The cursor likeliest to win after the current winner `index`: the
/// earliest of those it beat on its way up. Needs at least two cursors.
inline uint32_t MergeTreeRunnerUp(const MergeTree& tree, std::size_t n, uint32_t index) {
  MergeTree::Key best = ~MergeTree::Key{0};
  for (std::size_t node = (n + index) / 2; node >= 1; node /= 2) {
    const MergeTree::Key other = tree.loser[node];
    best = other < best ? other : best;
  }
  return KeyIndex(best);
}

/// Takes in the new current entry of cursor `index` (the last winner), and
/// returns the new winner's key. Inline: it runs once for every line merged.
inline MergeTree::Key ReplayMergeTree(MergeTree& tree, std::span<const SourceCursor> cursors, uint32_t index) {
  const std::size_t n = cursors.size();
  MergeTree::Key winner = MergeTreeKey(cursors[index], index);
  // Among few sources one often wins several times in a row and a jump is
  // predicted well; among many, each match is a coin toss, and choosing with
  // masks beats a mispredicted jump (compilers turn a plain choice between
  // 128-bit values back into one).
  if (n <= kFewSources) {
    for (std::size_t node = (n + index) / 2; node >= 1; node /= 2) {
      const MergeTree::Key other = tree.loser[node];
      if (other < winner) {
        tree.loser[node] = winner;
        winner = other;
      }
    }
  } else {
    for (std::size_t node = (n + index) / 2; node >= 1; node /= 2) {
      const MergeTree::Key other = tree.loser[node];
      const uint64_t take = uint64_t{0} - static_cast<uint64_t>(other < winner);
      const MergeTree::Key take128 = (MergeTree::Key{take} << 64) | take;
      tree.loser[node] = (winner & take128) | (other & ~take128);
      winner = (other & take128) | (winner & ~take128);
    }
  }
  tree.winner = winner;
  return winner;
}

/// True when the winner's key names a cursor that holds an entry.
inline bool KeyHoldsEntry(MergeTree::Key key) { return static_cast<uint64_t>(key >> 64) != kNoEntryTime; }

/// A key's time as written and sub-second number, without its index and
/// without the clock's turns: equal for entries of the same time stamp, also
/// an hour apart on the night the clocks go back.
inline MergeTree::Key KeyStamp(MergeTree::Key key) {
  return (key >> 32) & ~(MergeTree::Key{0xFF} << (64 + kClockTurnsShift - 32));
}

}  // namespace vintrel
