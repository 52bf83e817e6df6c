#include "merge/merge.h"

#include <algorithm>

#include "merge/merge_tree.h"
#include "merge/system_name.h"
#include "text/console.h"

namespace vintrel {

namespace {

constexpr std::size_t kSourceBufferBudget = 8 << 20;
// Fewer bytes a read would cost more in calls than it saves in memory; more
// would not read faster.
constexpr std::size_t kMinSourceBuffer = 16 << 10;
constexpr std::size_t kMaxSourceBuffer = 256 << 10;

constexpr std::string_view kHeading =
    "Orlavi: Version 2, 3, 1, 0\n"
    "\n"
    "System Name\tDate\tTime\tDuration\tEvent\tState\t\n";

}  // namespace

int CompareEntries(const SourceCursor& a, const SourceCursor& b) {
  const bool a_holds = a.entryTime.valid;
  const bool b_holds = b.entryTime.valid;
  if (!a_holds && !b_holds) return 255;
  if (!a_holds) return 1;
  if (!b_holds) return -1;
  if (IsEarlier(a.entryTime, b.entryTime)) return -1;
  if (IsLater(a.entryTime, b.entryTime)) return 1;
  if (a.subSecond < b.subSecond) return -1;
  if (a.subSecond > b.subSecond) return 1;
  return 0;
}

bool SelectEarliest(std::span<const SourceCursor> cursors, int& index) {
  index = -1;
  const std::size_t n = cursors.size();
  if (n == 0) return false;
  if (n == 1) {
    if (!cursors[0].entryTime.valid) return false;
    index = 0;
    return true;
  }
  for (std::size_t i = 1; i < n; ++i) {
    const int r = CompareEntries(cursors[i - 1], cursors[i]);
    if (r == 255) continue;
    const std::size_t candidate = r == 1 ? i : i - 1;
    if (index < 0 || CompareEntries(cursors[candidate], cursors[static_cast<std::size_t>(index)]) == -1) {
      index = static_cast<int>(candidate);
    }
  }
  return index >= 0;
}

bool MergeFiles(int32_t logfileNameType, const std::vector<std::string>& sourceList, const std::string& outputPath,
                const platform::FileAccess& access, std::vector<SourceOutcome>* outcomes, ByteTap* tap) {
  WriteOutLine("-> Merge files...");
  if (outcomes != nullptr) outcomes->assign(sourceList.size(), SourceOutcome{});
  if (sourceList.empty()) {
    WriteErrLine("No logfiles to merge found!");
    return false;
  }

  std::vector<SourceCursor> cursors(sourceList.size());
  // Buffers share a fixed budget: with hundreds of sources, full-size ones
  // would cost memory and push each other out of the caches.
  const std::size_t buffer_size =
      std::clamp<std::size_t>(kSourceBufferBudget / sourceList.size(), kMinSourceBuffer, kMaxSourceBuffer);
  // The output is created only once a source is open: an earlier result
  // must not give way to an empty one. It is opened right after that first
  // source, so that sources beyond the open-file limit leave it room.
  TextFile output;
  for (std::size_t i = 0; i < sourceList.size(); ++i) {
    SetBufferSize(cursors[i].file, buffer_size);
    OpenFailure failure;
    if (!OpenForReading(cursors[i].file, sourceList[i], failure)) {
      WriteOpenFailureLine(failure);
      continue;
    }
    AdoptByteOrderMark(cursors[i].file);
    if (IsOpen(output)) continue;
    OpenFailure output_failure;
    if (!OpenForWriting(output, outputPath, output_failure, access)) {
      WriteOpenFailureLine(output_failure);
      return false;
    }
    if (tap != nullptr) AttachTap(output, *tap);
    WriteText(output, kHeading);
  }
  if (!IsOpen(output)) return false;

  bool read_failed = false;
  // A source counts as merged once it has been read to its end without error.
  auto advance = [&](std::size_t i) {
    SourceCursor& cursor = cursors[i];
    const bool was_open = IsOpen(cursor.file);
    if (ReadNextEntry(cursor) || !was_open) return;
    if (FileError(cursor.file) != 0) {
      WriteIoErrorLine("reading", sourceList[i], cursor.file);
      read_failed = true;
    } else if (outcomes != nullptr) {
      (*outcomes)[i] = SourceOutcome{true, cursor.sawText && !cursor.sawEntry, cursor.endStamp};
    }
  };
  for (std::size_t i = 0; i < cursors.size(); ++i) {
    if (IsOpen(cursors[i].file)) {
      cursors[i].systemName = GetSystemName(FullPath(cursors[i].file), logfileNameType);
    }
    advance(i);
  }

  // A system name comes from a file name, which may hold an LF; the lines
  // themselves never do.
  bool names_hold_lf = false;
  for (const SourceCursor& cursor : cursors) {
    if (cursor.systemName.find('\n') != std::string::npos) names_hold_lf = true;
  }

  MergeTree tree;
  BuildMergeTree(tree, cursors);
  int index = -1;
  // Writing stops at the first write error: the rest could only be lost too.
  while (FileError(output) == 0 && MergeTreeWinner(tree, index)) {
    SourceCursor& cursor = cursors[static_cast<std::size_t>(index)];
    if (names_hold_lf) {
      WriteText(output, cursor.mergedLine);
      WriteText(output, "\n");
    } else {
      WriteLine(output, cursor.mergedLine);
    }
    advance(static_cast<std::size_t>(index));
    ReplayMergeTree(tree, cursors, static_cast<uint32_t>(index));
  }

  bool ok = !read_failed;
  if (!Close(output)) {
    WriteIoErrorLine("writing", outputPath, output);
    ok = false;
    if (outcomes != nullptr) outcomes->assign(sourceList.size(), SourceOutcome{});
  }
  for (SourceCursor& cursor : cursors) Close(cursor.file);
  return ok;
}

}  // namespace vintrel
