#include "dedup/line_scan.h"

#include <algorithm>
#include <bit>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "dedup/line_index.h"
#include "dedup/line_partitions.h"
#include "platform/file.h"
#include "text/line_splitter.h"
#include "text/text_helpers.h"

namespace vintrel {

namespace {

// Room in the index for the lines a file of so many bytes is likely to hold;
// the index grows when lines turn out shorter.
constexpr uint64_t kBytesPerLineGuess = 96;
// Lines are hashed this many ahead of their lookup, so that their slots are
// on the way into the cache by then.
constexpr std::size_t kAhead = 16;
constexpr std::size_t kRereadSize = 1 << 20;
// A finished file is read in pieces as large as the buffers the tap hands on.
constexpr std::size_t kPieceSize = 256 << 10;

// Past the limit, each scratch record costs this much memory while its part
// is searched (a slot of 16 bytes at three quarters full, and some slack).
constexpr uint64_t kPartBytesPerLine = 24;
// No more scratch files than this; parts then grow past the room.
constexpr unsigned kMaxPartBits = 10;

const ScanMemory kNoLimit;

struct Pending {
  std::string_view text;
  uint64_t start = 0;
  uint64_t hash = 0;
};

// The distinct lines of one group of lines: a small index, emptied slot by
// slot when the next group begins.
struct GroupIndex {
  LineIndex index;
  std::vector<uint64_t> entered;                     // slots in use
  std::vector<std::pair<uint64_t, uint64_t>> lines;  // hash and start of each line entered
};

// The distinct lines met lately, in two halves: the newer fills while the
// older is still looked in, so that the lines of at least one half are
// always found.
struct RecentLines {
  GroupIndex halves[2];
  int newer = 0;
};

// Where the reduced file can be written again from: the line, where it
// starts, and the bytes the reduced file had before it.
struct RewritePoint {
  uint64_t line = 0;
  uint64_t start = 0;
  uint64_t written = 0;
};

// Finds the lines of a stream, fed piece by piece, that repeat an earlier
// one. The index keeps only where each distinct line starts; a line whose
// hash matches is compared with the earlier one, read back from the file the
// stream comes from.
struct LineScan {
  LineIndex index;
  LineSplitter splitter;
  std::vector<Pending> pending;
  std::string scratch;
  // Earlier lines are read back from the tap's file, else from `file`.
  const ByteTap* tap = nullptr;
  TextFile* file = nullptr;
  TextFile* distinct = nullptr;  // gets each distinct line as it is met
  // Distinct lines that stand in the piece as the reduced file takes them,
  // one after the other, wait here to be copied as one.
  std::string_view run;
  uint64_t lines = 0;
  std::vector<uint64_t> repeated;  // one bit per line: its trimmed text came before
  bool tooLarge = false;           // a line starts beyond the reach of the index
  const ScanMemory* memory = &kNoLimit;
  uint64_t expectedBytes = 0;
  // Past the memory limit, the lines go to the parts instead of the index.
  std::unique_ptr<LinePartitions> partitions;
  // Past the parting, a line is first looked up among the distinct lines met
  // lately; any other is written to the reduced file as distinct until the
  // parts tell otherwise.
  RecentLines recent;
  std::vector<RewritePoint> rewritePoints;  // one every `pointLines` lines
  uint64_t pointLines = 0;
  bool scratchFailed = false;
  int scratchError = 0;
  uint64_t distinctLines = 0;
  // While the writer groups the lines, a line is looked up only among its
  // group's and the kept ones, both small: the index of every line, far
  // larger than the caches, is made only once the groups end.
  LineGroups* groups = nullptr;
  bool grouped = false;
  LineGroups::Mark mark = LineGroups::kSameGroup;  // of the line being split, while grouped
  GroupIndex group;
  LineIndex kept;
};

bool IsRepeatedLine(const std::vector<uint64_t>& repeated, uint64_t line) {
  return (repeated[line / 64] >> (line % 64)) & 1;
}

void MarkRepeated(std::vector<uint64_t>& repeated, uint64_t line) { repeated[line / 64] |= uint64_t{1} << (line % 64); }

// Reads `size` bytes at `offset` of the stream back from its file.
bool ReadScanned(const LineScan& scan, uint64_t offset, char* data, std::size_t size) {
  if (scan.tap != nullptr) return ReadTapped(*scan.tap, offset, data, size);
  return scan.file->ReadExactlyAt(offset, data, size);
}

// The trimmed text of the line starting at `at`, read back from the file
// into `buffer`; the text after the last LF, up to the end of what was
// scanned, is a line too. False (and `ok` cleared) when it cannot be read.
bool ReadLineBack(const LineScan& scan, uint64_t at, std::string& buffer, std::string_view& text, bool& ok) {
  const uint64_t end = scan.splitter.position;
  buffer.clear();
  std::size_t want = 256;
  uint64_t position = at;
  for (;;) {
    const std::size_t oldSize = buffer.size();
    const std::size_t count = static_cast<std::size_t>(std::min<uint64_t>(want, end - position));
    if (count == 0) {
      // The last line, which no LF ends: a CR in it is text.
      text = NormalizedLine(buffer);
      return true;
    }
    buffer.resize(oldSize + count);
    if (!ReadScanned(scan, position, buffer.data() + oldSize, count)) {
      ok = false;
      return false;
    }
    const std::size_t lf = buffer.find('\n', oldSize);
    if (lf != std::string::npos) {
      text = NormalizedLine(LineText(std::string_view(buffer.data(), lf)));
      return true;
    }
    position += count;
    want *= 2;
  }
}

// The trimmed text of the line starting at `at`, when `bytes` (of the file
// from `start` on) hold it whole; `last` when they end where the scan does.
bool LineInBytes(std::string_view bytes, uint64_t start, uint64_t at, bool last, std::string_view& text) {
  if (at < start || at - start >= bytes.size()) return false;
  const char* begin = bytes.data() + (at - start);
  const char* end = bytes.data() + bytes.size();
  const char* lf = FindLineEnd(begin, end);
  if (lf != nullptr) {
    text = NormalizedLine(LineText(std::string_view(begin, static_cast<std::size_t>(lf - begin))));
    return true;
  }
  if (!last) return false;
  // The last line, which no LF ends: a CR in it is text.
  text = NormalizedLine(std::string_view(begin, static_cast<std::size_t>(end - begin)));
  return true;
}

// Whether the line starting at `at` (an earlier one, so whole in the file)
// has `text` as its trimmed text. Reads it from the piece in memory when it
// lies there, else back from the file; false in `ok` when that failed.
bool SameLineAt(LineScan& scan, uint64_t at, std::string_view text, bool& ok) {
  std::string_view earlier;
  if (LineInBytes(scan.splitter.piece, scan.splitter.pieceStart, at, false, earlier)) return earlier == text;
  return ReadLineBack(scan, at, scan.scratch, earlier, ok) && earlier == text;
}

// Hands `onLine(text, start, number)` every distinct line among the first
// `lines`, read back from the file, from line `firstLine` on (which starts
// at `firstStart`). False when they cannot all be read, or `onLine` is.
template <typename OnLine>
bool ReadDistinctLinesBack(LineScan& scan, uint64_t lines, OnLine&& onLine, uint64_t firstLine = 0,
                           uint64_t firstStart = 0) {
  LineSplitter splitter;
  splitter.position = firstStart;
  std::string piece(kRereadSize, '\0');
  uint64_t number = firstLine;
  bool going = true;
  const auto enter = [&](std::string_view line, uint64_t start) {
    if (!IsRepeatedLine(scan.repeated, number)) going = onLine(NormalizedLine(line), start, number);
    return going && ++number < lines;
  };
  while (number < lines) {
    const std::size_t count =
        static_cast<std::size_t>(std::min<uint64_t>(kRereadSize, scan.splitter.position - splitter.position));
    if (count == 0) {
      // What is left is the last line, which no LF ends.
      FinishLines(splitter, enter);
      break;
    }
    if (!ReadScanned(scan, splitter.position, piece.data(), count)) return false;
    SplitLines(splitter, piece.data(), count, enter);
    if (!going) return false;
  }
  return going && number == lines;
}

// Gives the index twice the room, entering again every distinct line among
// the first `lines`, read back from the file.
bool GrowIndex(LineScan& scan, uint64_t lines) {
  LineIndex grown;
  ResetLineIndex(grown, scan.index.count * 2);
  const bool read = ReadDistinctLinesBack(scan, lines, [&](std::string_view text, uint64_t start, uint64_t) {
    InsertNewLine(grown, scan.memory->hash(text), start);
    return true;
  });
  if (!read) return false;
  scan.index = std::move(grown);
  return true;
}

// Whether the index may grow to twice its lines within the memory limit,
// the old table and the new one both held while it moves.
bool IndexMayGrow(const LineScan& scan) {
  const uint64_t count = scan.index.count * 2;
  const uint64_t grownBytes = std::max<uint64_t>(count + count / 3, 1024) * sizeof(uint64_t);
  const uint64_t bytes = scan.index.capacity * sizeof(uint64_t) + grownBytes + scan.repeated.size() * sizeof(uint64_t);
  return bytes <= scan.memory->limit;
}

bool ScratchFailed(LineScan& scan) {
  scan.scratchFailed = true;
  scan.scratchError = scan.partitions != nullptr ? scan.partitions->Error() : scan.scratchError;
  return false;
}

// Beside a file still being written, scratch files take room only where
// there is plenty: the file gets it first, and the removal parts the lines
// afterwards otherwise.
bool MayPart(const LineScan& scan) {
  constexpr uint64_t kRoomFactor = 3;
  constexpr uint64_t kRoomExtra = 64 << 20;
  return scan.tap == nullptr ||
         platform::FreeSpace(scan.memory->folder) >= scan.expectedBytes * kRoomFactor + kRoomExtra;
}

// How many lines the whole file is likely to hold, `lines` having been met
// so far, at the pace so far and with a quarter to spare.
uint64_t LikelyLines(const LineScan& scan, uint64_t lines) {
  const uint64_t scanned = std::max<uint64_t>(scan.splitter.position, 1);
  const uint64_t total = std::max(scan.expectedBytes, scanned);
  return static_cast<uint64_t>(static_cast<Uint128>(lines) * total / scanned) * 5 / 4 + 1;
}

// The index may not grow: from the line after the first `lines` on, the lines
// go to parts by hash, the distinct ones among the first `lines` first.
bool PartLines(LineScan& scan, uint64_t lines) {
  const ScanMemory& memory = *scan.memory;
  if (!MayPart(scan)) return false;
  // So many parts that each, searched alone, fits in half the limit, for as
  // many lines as the whole file is likely to hold.
  const uint64_t likelyLines = LikelyLines(scan, lines);
  const uint64_t room = std::max<uint64_t>(memory.limit / 2, 1);
  const uint64_t parts =
      static_cast<uint64_t>((static_cast<Uint128>(likelyLines) * kPartBytesPerLine + room - 1) / room);
  const unsigned bits =
      std::min<unsigned>(static_cast<unsigned>(std::bit_width(std::max<uint64_t>(parts, 1) - 1)), kMaxPartBits);
  // The parts' buffers share a quarter of the limit.
  const uint64_t bufferRecords = std::clamp<uint64_t>(memory.limit / 4 / (uint64_t{1} << bits) / sizeof(LineRecord), 64,
                                                      (64 << 10) / sizeof(LineRecord));
  // The index's room is the parts' now.
  scan.index = LineIndex{};
  auto partitions = std::make_unique<LinePartitions>();
  const bool opened = partitions->Open(memory.folder, memory.access, bits, static_cast<std::size_t>(bufferRecords));
  scan.partitions = std::move(partitions);
  if (!opened) return ScratchFailed(scan);
  bool written = true;
  const bool read = ReadDistinctLinesBack(scan, lines, [&](std::string_view text, uint64_t start, uint64_t number) {
    written = scan.partitions->Add(LineRecord{memory.hash(text), start, number});
    return written;
  });
  if (!written) return ScratchFailed(scan);
  // Two halves of a sixteenth of the limit, small enough to stay in the caches.
  const uint64_t recentSlots = std::clamp<uint64_t>(memory.limit / 16 / 2 / sizeof(uint64_t), 16, 4096);
  for (GroupIndex& half : scan.recent.halves) ResetLineIndex(half.index, 0, std::bit_floor(recentSlots));
  // About 65,000 lines for 16 MiB: the points take a small part of the limit
  // whatever the day.
  scan.pointLines = std::max<uint64_t>(memory.limit / 256, 64);
  return read;
}

// Bytes of the scanned file from `start` on, held to read lines from.
struct ReadWindow {
  std::unique_ptr<char[]> buffer;
  std::string_view bytes;
  uint64_t start = 0;
};

bool LoadWindow(const LineScan& scan, ReadWindow& window, uint64_t at) {
  if (window.buffer == nullptr) window.buffer = std::make_unique_for_overwrite<char[]>(kRereadSize);
  const std::size_t size = static_cast<std::size_t>(std::min<uint64_t>(kRereadSize, scan.splitter.position - at));
  window.bytes = std::string_view(window.buffer.get(), size);
  window.start = at;
  return ReadScanned(scan, at, window.buffer.get(), size);
}

// Once every line is parted: finds the repeats part by part, and writes the
// reduced file again from where it took a line for distinct that repeats an
// older one.
bool FinishParts(LineScan& scan) {
  if (scan.partitions == nullptr) return true;
  if (!scan.partitions->Flush()) return ScratchFailed(scan);
  // The lines are compared mostly in the order of the file, and a repeat
  // mostly lies near the line it repeats: both are read a window at a time.
  ReadWindow window;
  std::string earlierLine;
  std::string laterLine;
  const auto inWindow = [&](uint64_t at, std::string_view& text) {
    return LineInBytes(window.bytes, window.start, at, window.start + window.bytes.size() == scan.splitter.position,
                       text);
  };
  const SameLineText same = [&](uint64_t earlier, uint64_t later, bool& ok) {
    std::string_view a;
    std::string_view b;
    if (!inWindow(earlier, a)) {
      if (!LoadWindow(scan, window, earlier)) {
        ok = false;
        return false;
      }
      if (!inWindow(earlier, a) && !ReadLineBack(scan, earlier, earlierLine, a, ok)) return false;
    }
    if (!inWindow(later, b) && !ReadLineBack(scan, later, laterLine, b, ok)) return false;
    return a == b;
  };
  uint64_t firstMarked = UINT64_MAX;
  if (!MarkRepeatedLines(*scan.partitions, scan.memory->limit / 2, same, scan.repeated, firstMarked)) {
    return scan.partitions->Error() != 0 ? ScratchFailed(scan) : false;
  }
  scan.partitions.reset();
  // The reduced file holds every line the parts found distinct, and, from the
  // first line they found repeated on, lines it must not: those are written
  // again from the point before that line.
  if (firstMarked == UINT64_MAX || scan.rewritePoints.empty() || !scan.distinct->IsOpen()) return true;
  const auto after = std::upper_bound(scan.rewritePoints.begin(), scan.rewritePoints.end(), firstMarked,
                                      [](uint64_t line, const RewritePoint& point) { return line < point.line; });
  // No line before the parting is ever found repeated there (the parts got
  // only its distinct ones), though one may count in `firstMarked`.
  const RewritePoint& from = after == scan.rewritePoints.begin() ? *after : *std::prev(after);
  if (!scan.distinct->Rewind(from.written)) return true;
  bool written = true;
  const bool read = ReadDistinctLinesBack(
      scan, scan.lines,
      [&](std::string_view text, uint64_t, uint64_t) {
        scan.distinct->WriteLine(text);
        written = scan.distinct->Error() == 0;
        return written;
      },
      from.line, from.start);
  // A failed write is the reduced file's to report.
  return read || !written;
}

void EmptyGroup(GroupIndex& group) {
  for (const uint64_t slot : group.entered) group.index.slots[slot] = 0;
  group.index.count = 0;
  group.entered.clear();
  group.lines.clear();
}

// Enters every line of the group in `index`, an empty table, noting the
// slots they take as the group's.
void EnterGroupLines(GroupIndex& group, LineIndex& index) {
  group.entered.clear();
  for (const auto& [hash, start] : group.lines) {
    uint64_t slot = 0;
    FindOrInsertLine(
        index, hash, start, [](uint64_t) { return false; }, &slot);
    group.entered.push_back(slot);
  }
}

// Gives the group's index twice the room, within `limit` bytes; false when
// that would pass it.
bool GrowGroup(GroupIndex& group, uint64_t limit) {
  const uint64_t capacity = group.index.capacity * 2;
  if (capacity * sizeof(uint64_t) > limit) return false;
  LineIndex grown;
  ResetLineIndex(grown, 0, capacity);
  EnterGroupLines(group, grown);
  group.index = std::move(grown);
  return true;
}

// Room in the index for the lines a file of the expected size is likely to
// hold, within the limit.
void StartIndex(LineScan& scan, uint64_t atLeast) {
  const uint64_t slots = scan.memory->limit / sizeof(uint64_t);
  ResetLineIndex(scan.index, std::min(std::max(scan.expectedBytes / kBytesPerLineGuess, atLeast), slots / 4 * 3),
                 std::min<uint64_t>(slots, 1024));
}

// No group holds from line `lines` on: the index of every line takes over,
// with the distinct lines so far read back from the file, or the parts do
// where they do not fit.
bool LeaveGroups(LineScan& scan, uint64_t lines) {
  scan.grouped = false;
  scan.groups->Stop();
  scan.group = GroupIndex{};
  scan.kept = LineIndex{};
  const uint64_t distinct = scan.distinctLines;
  // Where the index could not hold the day's distinct lines at the pace so
  // far, the lines are parted at once, rather than entered in an index soon
  // to be given up for the parts, reading them back twice.
  const uint64_t slots = scan.memory->limit / sizeof(uint64_t);
  if (distinct != 0 && LikelyLines(scan, distinct) > slots / 4 * 3 && MayPart(scan)) return PartLines(scan, lines);
  StartIndex(scan, distinct * 2);
  if (distinct == 0) return true;
  if (scan.index.capacity / 4 * 3 <= distinct) return PartLines(scan, lines);
  return ReadDistinctLinesBack(scan, lines, [&](std::string_view text, uint64_t start, uint64_t) {
    InsertNewLine(scan.index, scan.memory->hash(text), start);
    return true;
  });
}

void FlushRun(LineScan& scan) {
  if (scan.run.empty()) return;
  scan.distinct->WriteBorrowed(scan.run);
  scan.run = std::string_view();
}

// Writes a distinct line to the reduced file: one that stands in the piece
// untrimmed and ended by CR LF, as the reduced file takes it, joins the run
// of such lines it follows.
VINTREL_ALWAYS_INLINE void WriteDistinct(LineScan& scan, std::string_view text) {
  const std::string_view piece = scan.splitter.piece;
  const auto begin = reinterpret_cast<uintptr_t>(text.data());
  const auto pieceBegin = reinterpret_cast<uintptr_t>(piece.data());
  if (begin >= pieceBegin && begin - pieceBegin + text.size() + 2 <= piece.size() && text.data()[text.size()] == '\r' &&
      text.data()[text.size() + 1] == '\n') {
    if (text.data() != scan.run.data() + scan.run.size()) {
      FlushRun(scan);
      scan.run = std::string_view(text.data(), 0);
    }
    scan.run = std::string_view(scan.run.data(), scan.run.size() + text.size() + 2);
    return;
  }
  FlushRun(scan);
  scan.distinct->WriteLine(text);
}

// Records whether line `number` repeats an earlier one; a distinct one goes
// to the reduced file. True for a distinct line.
VINTREL_ALWAYS_INLINE bool TakeLine(LineScan& scan, std::string_view text, uint64_t number, bool repeats) {
  if (repeats) {
    MarkRepeated(scan.repeated, number);
    return false;
  }
  ++scan.distinctLines;
  WriteDistinct(scan, text);
  return true;
}

bool LookUpInGroup(LineScan& scan, const Pending& line, uint64_t number);

// Past the parting: a line that repeats one of the distinct lines met lately
// is found at once; any other goes to the parts, and to the reduced file as
// distinct, which the search of the parts later confirms, or else the reduced
// file is written again from the first line they find repeated.
bool LookUpParted(LineScan& scan, const Pending& line, uint64_t hash, uint64_t number) {
  RecentLines& recent = scan.recent;
  GroupIndex& newer = recent.halves[recent.newer];
  bool ok = true;
  const auto same = [&](uint64_t at) { return ok && SameLineAt(scan, at, line.text, ok); };
  uint64_t slot = 0;
  bool seen = FindLine(recent.halves[1 - recent.newer].index, hash, same);
  if (ok && !seen) seen = FindOrInsertLine(newer.index, hash, line.start, same, &slot);
  if (!ok) return false;
  if (seen) {
    MarkRepeated(scan.repeated, number);
    return true;
  }
  newer.entered.push_back(slot);
  // Half full at most: most lines are not found, and a search that finds
  // nothing walks far in a fuller table.
  if (newer.index.count * 2 >= newer.index.capacity) {
    EmptyGroup(recent.halves[1 - recent.newer]);
    recent.newer = 1 - recent.newer;
  }
  FlushRun(scan);  // the point counts every distinct line before it
  if (scan.rewritePoints.empty() || number - scan.rewritePoints.back().line >= scan.pointLines) {
    scan.rewritePoints.push_back(RewritePoint{number, line.start, scan.distinct->Written()});
  }
  scan.distinct->WriteLine(line.text);
  return scan.partitions->Add(LineRecord{hash, line.start, number}) || ScratchFailed(scan);
}

// Looks up one line and records whether it repeats; false when the scan
// cannot go on.
bool LookUp(LineScan& scan, const Pending& line) {
  const uint64_t number = scan.lines++;
  if (number / 64 >= scan.repeated.size()) scan.repeated.push_back(0);
  if (line.start > kMaxLineOffset) {
    scan.tooLarge = true;
    return false;
  }
  uint64_t hash = line.hash;
  if (scan.grouped) {
    if (number < scan.groups->BrokenAt()) return LookUpInGroup(scan, line, number);
    if (!LeaveGroups(scan, number)) return false;
    // Its hash was the quick one of the groups.
    hash = scan.memory->hash(line.text);
  }
  if (scan.partitions != nullptr) return LookUpParted(scan, line, hash, number);
  bool ok = true;
  const bool seen = FindOrInsertLine(scan.index, hash, line.start,
                                     [&](uint64_t at) { return ok && SameLineAt(scan, at, line.text, ok); });
  if (!ok) return false;
  if (!TakeLine(scan, line.text, number, seen)) return true;
  if (!LineIndexNeedsRoom(scan.index)) return true;
  return IndexMayGrow(scan) ? GrowIndex(scan, number + 1) : PartLines(scan, number + 1);
}

// Whether the group holds a line of the same text (`same(start)`), else
// enters the line. Most groups hold a line or two: the table only comes in
// once a group holds more.
template <typename Same>
bool FindOrEnterInGroup(GroupIndex& group, const Pending& line, Same&& same) {
  constexpr std::size_t kFewLines = 8;
  if (group.lines.size() < kFewLines) {
    for (const auto& [hash, start] : group.lines) {
      if (hash == line.hash && same(start)) return true;
    }
    group.lines.emplace_back(line.hash, line.start);
    if (group.lines.size() == kFewLines) EnterGroupLines(group, group.index);
    return false;
  }
  uint64_t slot = 0;
  if (FindOrInsertLine(group.index, line.hash, line.start, same, &slot)) return true;
  group.entered.push_back(slot);
  group.lines.emplace_back(line.hash, line.start);
  return false;
}

// Looks up one line among its group's and the kept ones.
bool LookUpInGroup(LineScan& scan, const Pending& line, uint64_t number) {
  const LineGroups::Mark mark = scan.mark;
  GroupIndex& group = scan.group;
  if (mark == LineGroups::kNewGroup) EmptyGroup(group);
  bool ok = true;
  const auto same = [&](uint64_t at) { return ok && SameLineAt(scan, at, line.text, ok); };
  bool seen = false;
  if (mark == LineGroups::kKept) {
    seen = FindOrInsertLine(scan.kept, line.hash, line.start, same);
  } else {
    seen = FindLine(scan.kept, line.hash, same);
    if (ok && !seen) seen = FindOrEnterInGroup(group, line, same);
  }
  if (!ok) return false;
  if (!TakeLine(scan, line.text, number, seen)) return true;
  // A group as large as a part of the limit, or more kept lines than the
  // heading has, and the groups are left for the index of every line.
  if (LineIndexNeedsRoom(scan.kept) || (LineIndexNeedsRoom(group.index) && !GrowGroup(group, scan.memory->limit / 4))) {
    return LeaveGroups(scan, number + 1);
  }
  return true;
}

VINTREL_ALWAYS_INLINE bool Queue(LineScan& scan, std::string_view raw, uint64_t start) {
  Pending line{NormalizedLine(raw), start, 0};
  // A line meets few others in its group, in memory at hand: a quick hash
  // serves, and is looked up at once.
  if (scan.grouped) {
    line.hash = QuickHash(line.text);
    return LookUp(scan, line);
  }
  // Called directly unless a test put in a hash of its own: the call
  // through the pointer would keep the hash from being inlined, once a line.
  const auto hash = scan.memory->hash;
  line.hash = hash == HashText ? HashText(line.text) : hash(line.text);
  if (scan.partitions == nullptr) PrefetchLine(scan.index, line.hash);
  scan.pending.push_back(line);
  if (scan.pending.size() > kAhead) return LookUp(scan, scan.pending[scan.pending.size() - 1 - kAhead]);
  return true;
}

// Looks up the lines still waiting, before the piece they lie in goes.
bool LookUpRest(LineScan& scan) {
  const std::size_t first = scan.pending.size() > kAhead ? scan.pending.size() - kAhead : 0;
  for (std::size_t i = first; i < scan.pending.size(); ++i) {
    if (!LookUp(scan, scan.pending[i])) return false;
  }
  scan.pending.clear();
  return true;
}

// With `groups`, the lines are looked up within their groups for as long as
// the writer groups them.
void StartLineScan(LineScan& scan, uint64_t expectedBytes, const ScanMemory& memory, LineGroups* groups = nullptr) {
  scan.memory = &memory;
  scan.expectedBytes = expectedBytes;
  scan.pending.reserve(4096);
  // A group's index starts small enough to stay in the nearest cache.
  constexpr uint64_t kGroupSlots = 1024;
  constexpr uint64_t kKeptSlots = 16;
  const uint64_t groupSlots = std::min(kGroupSlots, memory.limit / 4 / sizeof(uint64_t));
  if (groups != nullptr && groupSlots >= kKeptSlots) {
    scan.groups = groups;
    scan.grouped = true;
    ResetLineIndex(scan.group.index, 0, groupSlots);
    ResetLineIndex(scan.kept, 0, kKeptSlots);
    return;
  }
  // Three quarters of the slots are used before the index grows.
  StartIndex(scan, 0);
}

// The next piece of the stream; false when the scan cannot go on.
bool ScanPiece(LineScan& scan, const char* data, std::size_t size) {
  // While grouped, each line is looked up before the next is split, and the
  // writer tells with its mark where the line ends.
  const auto lineBytes = [&] {
    std::size_t bytes = 0;
    if (scan.grouped && scan.lines < scan.groups->BrokenAt()) scan.mark = scan.groups->Take(bytes);
    return bytes;
  };
  const bool going = SplitLines(scan.splitter, data, size, lineBytes,
                                [&](std::string_view line, uint64_t start) { return Queue(scan, line, start); }) &&
                     LookUpRest(scan);
  // The piece goes back to the tap.
  FlushRun(scan);
  scan.distinct->ReleaseBorrowed();
  return going;
}

// The stream has ended: its last line, when no LF ended it.
bool FinishScan(LineScan& scan) {
  const bool going =
      FinishLines(scan.splitter, [&](std::string_view line, uint64_t start) { return Queue(scan, line, start); }) &&
      LookUpRest(scan);
  FlushRun(scan);
  return going && FinishParts(scan);
}

bool ScanTap(DuplicateScan& scan, LineScan& engine) {
  ByteTap::Chunk chunk;
  while (TakeFromTap(scan.tap, chunk)) {
    scan.bytes += chunk.size;
    if (!ScanPiece(engine, chunk.data.get(), chunk.size)) return false;
    // Gives its room back at once; the removal writes the file itself then.
    if (scan.reduced.Error() != 0) scan.reduced.Close();
  }
  return FinishScan(engine) && TappedWholeFile(scan.tap);
}

void RunScan(DuplicateScan& scan) {
  bool complete = false;
  try {
    LineScan engine;
    engine.tap = &scan.tap;
    engine.distinct = &scan.reduced;
    StartLineScan(engine, scan.expectedBytes, scan.memory, &scan.groups);
    complete = ScanTap(scan, engine);
    if (complete) {
      scan.lines = engine.lines;
      scan.repeated = std::move(engine.repeated);
    }
  } catch (const std::bad_alloc&) {
    // The duplicate removal does the work itself later. The piece whose runs
    // the reduced file may still hold is gone with the scan.
    scan.reduced.DropBorrowed();
  }
  scan.groups.Stop();
  if (!complete) DropTap(scan.tap);
  if (scan.reduced.IsOpen() && (!complete || !scan.reduced.FinishWriting())) scan.reduced.Close();
  scan.complete = complete;
  EndTapReading(scan.tap);
}

// Hands `onPiece(data, size)` the bytes of `input` as they stand in the file,
// piece by piece, to its end or until `onPiece` returns false. False when the
// file could not be read.
template <typename OnPiece>
bool ReadPieces(TextFile& input, OnPiece&& onPiece) {
  const auto piece = std::make_unique_for_overwrite<char[]>(kPieceSize);
  uint64_t offset = 0;
  for (;;) {
    const std::ptrdiff_t got = input.ReadAt(offset, piece.get(), kPieceSize);
    if (got < 0) return false;
    if (got == 0 || !onPiece(piece.get(), static_cast<std::size_t>(got))) return true;
    offset += static_cast<uint64_t>(got);
  }
}

}  // namespace

void StartDuplicateScan(DuplicateScan& scan, uint64_t expectedBytes, const std::string& reducedFolder,
                        const platform::FileAccess& access) {
  scan.expectedBytes = expectedBytes;
  // Both files grow together. Where they might not both fit, the reduced
  // file waits for the merge as before, so that the merged file gets the room
  // first.
  constexpr uint64_t kRoomFactor = 3;
  constexpr uint64_t kRoomExtra = 64 << 20;
  if (!reducedFolder.empty() && platform::FreeSpace(reducedFolder) >= expectedBytes * kRoomFactor + kRoomExtra) {
    OpenFailure ignored;
    scan.reduced.OpenNewForWriting(reducedFolder, kReducedFileTempName, reducedFolder, ignored, access);
  }
  try {
    scan.thread = std::thread(RunScan, std::ref(scan));
  } catch (const std::system_error&) {
    // No thread to be had: the merge goes on alone, the removal does the rest.
    scan.reduced.Close();
    scan.groups.Stop();
    DropTap(scan.tap);
    EndTapReading(scan.tap);
  }
}

DuplicateScan::~DuplicateScan() { FinishDuplicateScan(*this); }

void FinishDuplicateScan(DuplicateScan& scan) {
  EndTap(scan.tap, true);
  if (scan.thread.joinable()) scan.thread.join();
  CloseTapHandle(scan.tap);
}

bool WriteUnrepeatedLines(TextFile& input, TextFile& output, const DuplicateScan& scan) {
  LineSplitter splitter;
  uint64_t number = 0;
  bool moreLines = false;  // than the scan saw
  const auto write = [&](std::string_view line, uint64_t) {
    if (number == scan.lines) {
      moreLines = true;
      return false;
    }
    if (!IsRepeatedLine(scan.repeated, number)) output.WriteLine(NormalizedLine(line));
    ++number;
    return output.Error() == 0;
  };
  const bool read = ReadPieces(input, [&](const char* data, std::size_t size) {
    return SplitLines(splitter, data, size, write) && !splitter.ended;
  });
  if (read && output.Error() == 0 && !moreLines) FinishLines(splitter, write);
  if (moreLines) return false;
  // A failed read or write is the caller's to report.
  return !read || output.Error() != 0 || number == scan.lines;
}

DistinctLinesEnd WriteDistinctLines(TextFile& input, TextFile& output, const ScanMemory& memory, int* scratchError) {
  LineScan scan;
  scan.file = &input;
  scan.distinct = &output;
  StartLineScan(scan, input.CurrentSize(), memory);
  bool going = true;
  const bool read = ReadPieces(input, [&](const char* data, std::size_t size) {
    going = ScanPiece(scan, data, size);
    return going && output.Error() == 0 && !scan.splitter.ended;
  });
  if (read && going && output.Error() == 0) going = FinishScan(scan);
  if (scan.tooLarge) return DistinctLinesEnd::kTooLarge;
  if (scan.scratchFailed) {
    if (scratchError != nullptr) *scratchError = scan.scratchError;
    return DistinctLinesEnd::kScratchFailed;
  }
  if (!read || !going) return DistinctLinesEnd::kReadFailed;
  return output.Error() != 0 ? DistinctLinesEnd::kWriteFailed : DistinctLinesEnd::kDone;
}

}  // namespace vintrel
