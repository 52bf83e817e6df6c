#include "merge/merge_tree.h"

namespace vintrel {

namespace {

MergeTree::Key KeyOf(const SourceCursor& cursor) {
  MergeTree::Key key;
  const EntryTime& t = cursor.entryTime;
  if (!t.valid) return key;
  key.time = (uint64_t{t.year} << 26) | (uint64_t{t.month} << 22) | (uint64_t{t.day} << 17) |
             (uint64_t{t.hour} << 12) | (uint64_t{t.minute} << 6) | uint64_t{t.second};
  key.subSecond = cursor.subSecond;
  key.valid = true;
  return key;
}

// Strict order of cursors a and b: an entry before none, then time, then
// subSecond, then index.
bool Before(const MergeTree& tree, uint32_t a, uint32_t b) {
  const MergeTree::Key& ka = tree.keys[a];
  const MergeTree::Key& kb = tree.keys[b];
  if (ka.valid != kb.valid) return ka.valid;
  if (ka.valid) {
    if (ka.time != kb.time) return ka.time < kb.time;
    if (ka.subSecond != kb.subSecond) return ka.subSecond < kb.subSecond;
  }
  return a < b;
}

}  // namespace

void BuildMergeTree(MergeTree& tree, std::span<const SourceCursor> cursors) {
  const std::size_t n = cursors.size();
  tree.keys.resize(n);
  for (std::size_t i = 0; i < n; ++i) tree.keys[i] = KeyOf(cursors[i]);
  tree.loser.assign(n, 0);
  tree.winner = 0;
  if (n <= 1) return;
  // Leaves sit at nodes n..2n-1; each internal node keeps the loser of its
  // match and passes the winner up.
  std::vector<uint32_t> winners(2 * n);
  for (std::size_t i = 0; i < n; ++i) winners[n + i] = static_cast<uint32_t>(i);
  for (std::size_t node = n - 1; node >= 1; --node) {
    const uint32_t a = winners[2 * node];
    const uint32_t b = winners[2 * node + 1];
    const bool a_first = Before(tree, a, b);
    winners[node] = a_first ? a : b;
    tree.loser[node] = a_first ? b : a;
  }
  tree.winner = winners[1];
}

void ReplayMergeTree(MergeTree& tree, std::span<const SourceCursor> cursors, uint32_t index) {
  const std::size_t n = cursors.size();
  tree.keys[index] = KeyOf(cursors[index]);
  uint32_t winner = index;
  for (std::size_t node = (n + index) / 2; node >= 1; node /= 2) {
    if (Before(tree, tree.loser[node], winner)) std::swap(tree.loser[node], winner);
  }
  tree.winner = winner;
}

bool MergeTreeWinner(const MergeTree& tree, int& index) {
  if (tree.keys.empty() || !tree.keys[tree.winner].valid) {
    index = -1;
    return false;
  }
  index = static_cast<int>(tree.winner);
  return true;
}

}  // namespace vintrel
