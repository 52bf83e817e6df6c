// Choosing the next entry of a merge: the scan of SelectEarliest against the
// tournament tree of the merge loop, for few and for many sources. Each step
// takes the winner and moves its source on by a pseudo-random time.

#include <benchmark/benchmark.h>

#include <vector>

#include "merge/merge.h"
#include "merge/merge_tree.h"
#include "support/merge_reference.h"

namespace vintrel {
namespace {

struct Clock {
  uint64_t state = 12345;
  // Next entry of a source: up to two seconds later, sometimes the same second.
  void Advance(SourceCursor& cursor) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    const uint32_t step = static_cast<uint32_t>(state >> 33) % 2000;
    uint32_t ms = cursor.subSecond + step;
    int second = cursor.entryTime.second + static_cast<int>(ms / 1000);
    int minute = cursor.entryTime.minute + second / 60;
    int hour = (cursor.entryTime.hour + minute / 60) % 24;
    cursor.entryTime = MakeEntryTime(2019, 5, 24, hour, minute % 60, second % 60);
    cursor.subSecond = ms % 1000;
  }
};

std::vector<SourceCursor> MakeCursors(std::size_t n, Clock& clock) {
  std::vector<SourceCursor> cursors(n);
  for (auto& cursor : cursors) {
    cursor.entryTime = MakeEntryTime(2019, 5, 24, 0, 0, 0);
    clock.Advance(cursor);
  }
  return cursors;
}

void BM_SelectEarliest(benchmark::State& state) {
  Clock clock;
  std::vector<SourceCursor> cursors = MakeCursors(static_cast<std::size_t>(state.range(0)), clock);
  int index = -1;
  for (auto _ : state) {
    test::SelectEarliest(cursors, index);
    clock.Advance(cursors[static_cast<std::size_t>(index)]);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_SelectEarliest)->Arg(8)->Arg(16)->Arg(500)->Arg(5000);

void BM_MergeTree(benchmark::State& state) {
  Clock clock;
  std::vector<SourceCursor> cursors = MakeCursors(static_cast<std::size_t>(state.range(0)), clock);
  MergeTree tree;
  BuildMergeTree(tree, cursors);
  int index = -1;
  for (auto _ : state) {
    MergeTreeWinner(tree, index);
    clock.Advance(cursors[static_cast<std::size_t>(index)]);
    ReplayMergeTree(tree, cursors, static_cast<uint32_t>(index));
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_MergeTree)->Arg(8)->Arg(16)->Arg(500)->Arg(5000);

}  // namespace
}  // namespace vintrel
