#include "merge/merge_tree.h"

namespace vintrel {

namespace {

constexpr uint64_t kNoEntry = ~uint64_t{0};

MergeTree::Key KeyOf(const SourceCursor& cursor, uint32_t index) {
  const EntryTime& t = cursor.entryTime;
  // Local time, after the times the clocks went back before the entry: the
  // order of the instants.
  const uint64_t time = !t.valid ? kNoEntry
                                 : (uint64_t{cursor.clockTurns} << kClockTurnsShift) | (uint64_t{t.year} << 26) |
                                       (uint64_t{t.month} << 22) | (uint64_t{t.day} << 17) | (uint64_t{t.hour} << 12) |
                                       (uint64_t{t.minute} << 6) | uint64_t{t.second};
  return (MergeTree::Key{time} << 64) | (MergeTree::Key{cursor.subSecond} << 32) | index;
}

}  // namespace

void BuildMergeTree(MergeTree& tree, std::span<const SourceCursor> cursors) {
  const std::size_t n = cursors.size();
  tree.loser.assign(n, 0);
  tree.winner = 0;
  if (n == 0) return;
  // Leaves sit at nodes n..2n-1; each internal node keeps the loser of its
  // match and passes the winner up.
  std::vector<MergeTree::Key> winners(2 * n);
  for (std::size_t i = 0; i < n; ++i) winners[n + i] = KeyOf(cursors[i], static_cast<uint32_t>(i));
  for (std::size_t node = n - 1; node >= 1; --node) {
    const MergeTree::Key a = winners[2 * node];
    const MergeTree::Key b = winners[2 * node + 1];
    winners[node] = a < b ? a : b;
    tree.loser[node] = a < b ? b : a;
  }
  tree.winner = winners[1];
}

void ReplayMergeTree(MergeTree& tree, std::span<const SourceCursor> cursors, uint32_t index) {
  const std::size_t n = cursors.size();
  MergeTree::Key winner = KeyOf(cursors[index], index);
  // Among few sources one often wins several times in a row and a jump is
  // predicted well; among many, each match is a coin toss, and choosing with
  // masks beats a mispredicted jump (compilers turn a plain choice between
  // 128-bit values back into one).
  constexpr std::size_t kFewSources = 64;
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
}

bool MergeTreeWinner(const MergeTree& tree, int& index) {
  if (tree.loser.empty() || static_cast<uint64_t>(tree.winner >> 64) == kNoEntry) {
    index = -1;
    return false;
  }
  index = static_cast<int>(static_cast<uint32_t>(tree.winner));
  return true;
}

}  // namespace vintrel
