#include "merge/merge_tree.h"

namespace vintrel {

void BuildMergeTree(MergeTree& tree, std::span<const SourceCursor> cursors) {
  const std::size_t n = cursors.size();
  tree.loser.assign(n, 0);
  tree.winner = 0;
  if (n == 0) return;
  // Leaves sit at nodes n..2n-1; each internal node keeps the loser of its
  // match and passes the winner up.
  std::vector<MergeTree::Key> winners(2 * n);
  for (std::size_t i = 0; i < n; ++i) winners[n + i] = MergeTreeKey(cursors[i], static_cast<uint32_t>(i));
  for (std::size_t node = n - 1; node >= 1; --node) {
    const MergeTree::Key a = winners[2 * node];
    const MergeTree::Key b = winners[2 * node + 1];
    winners[node] = a < b ? a : b;
    tree.loser[node] = a < b ? b : a;
  }
  tree.winner = winners[1];
}

bool MergeTreeWinner(const MergeTree& tree, int& index) {
  if (tree.loser.empty() || !KeyHoldsEntry(tree.winner)) {
    index = -1;
    return false;
  }
  index = static_cast<int>(KeyIndex(tree.winner));
  return true;
}

}  // namespace vintrel
