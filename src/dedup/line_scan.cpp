#include "dedup/line_scan.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "dedup/line_index.h"
#include "platform/file.h"
#include "text/line_splitter.h"
#include "text/text_helpers.h"

namespace vintrel {

namespace {

// Lines are hashed this many ahead of their lookup, so that their slots are
// on the way into the cache by then.
constexpr std::size_t kAhead = 16;
constexpr std::size_t kRereadSize = 1 << 20;

struct Pending {
  std::string_view text;
  uint64_t start = 0;
  uint64_t hash = 0;
};

struct ScanState {
  DuplicateScan& scan;
  LineIndex index;
  LineSplitter splitter;
  std::vector<Pending> pending;
  std::string scratch;
};

void MarkRepeated(DuplicateScan& scan, uint64_t line) {
  scan.repeated[line / 64] |= uint64_t{1} << (line % 64);
}

// Whether the line starting at `at` (an earlier one, so whole in the file)
// has `text` as its trimmed text. Reads it from the piece in memory when it
// lies there, else back from the file; false in `ok` when that failed.
bool SameLineAt(ScanState& state, uint64_t at, std::string_view text, bool& ok) {
  const LineSplitter& splitter = state.splitter;
  if (at >= splitter.piece_start && at - splitter.piece_start < splitter.piece.size()) {
    const char* begin = splitter.piece.data() + (at - splitter.piece_start);
    const char* lf = FindLineEnd(begin, splitter.piece.data() + splitter.piece.size());
    if (lf != nullptr) {
      return NormalizedLine(LineText(std::string_view(begin, static_cast<std::size_t>(lf - begin)))) == text;
    }
  }
  std::string& line = state.scratch;
  line.clear();
  std::size_t want = text.size() * 2 + 64;
  uint64_t position = at;
  for (;;) {
    const std::size_t old_size = line.size();
    const std::size_t count =
        static_cast<std::size_t>(std::min<uint64_t>(want, state.splitter.position - position));
    if (count == 0) {
      ok = false;
      return false;
    }
    line.resize(old_size + count);
    if (!ReadTapped(state.scan.tap, position, line.data() + old_size, count)) {
      ok = false;
      return false;
    }
    const std::size_t lf = line.find('\n', old_size);
    if (lf != std::string::npos) return NormalizedLine(LineText(std::string_view(line.data(), lf))) == text;
    position += count;
    want *= 2;
  }
}

// Gives the index twice the room, entering again every distinct line among
// the first `lines`, read back from the file.
bool GrowIndex(ScanState& state, uint64_t lines) {
  LineIndex grown;
  ResetLineIndex(grown, state.index.count * 2);
  LineSplitter splitter;
  std::string piece(kRereadSize, '\0');
  uint64_t number = 0;
  const auto enter = [&](std::string_view line, uint64_t start) {
    if (!IsRepeatedLine(state.scan, number)) InsertNewLine(grown, HashText(NormalizedLine(line)), start);
    return ++number < lines;
  };
  while (number < lines) {
    const std::size_t count =
        static_cast<std::size_t>(std::min<uint64_t>(kRereadSize, state.splitter.position - splitter.position));
    if (count == 0) {
      // What is left is the last line, which no LF ends.
      FinishLines(splitter, enter);
      break;
    }
    if (!ReadTapped(state.scan.tap, splitter.position, piece.data(), count)) return false;
    SplitLines(splitter, piece.data(), count, enter);
  }
  if (number < lines) return false;
  state.index = std::move(grown);
  return true;
}

// Looks up one line and records whether it repeats; false when the scan
// cannot go on.
bool LookUp(ScanState& state, const Pending& line) {
  DuplicateScan& scan = state.scan;
  const uint64_t number = scan.lines++;
  if (number / 64 >= scan.repeated.size()) scan.repeated.push_back(0);
  if (line.start > kMaxLineOffset) return false;
  bool ok = true;
  const bool seen = FindOrInsertLine(state.index, line.hash, line.start, [&](uint64_t at) {
    return ok && SameLineAt(state, at, line.text, ok);
  });
  if (!ok) return false;
  if (seen) {
    MarkRepeated(scan, number);
    return true;
  }
  if (IsOpen(scan.reduced)) {
    WriteLine(scan.reduced, line.text);
    // Gives its room back at once; the removal writes the file itself then.
    if (scan.reduced.error != 0) Close(scan.reduced);
  }
  return !LineIndexNeedsRoom(state.index) || GrowIndex(state, number + 1);
}

bool Queue(ScanState& state, std::string_view raw, uint64_t start) {
  Pending line{NormalizedLine(raw), start, 0};
  line.hash = HashText(line.text);
  PrefetchLine(state.index, line.hash);
  state.pending.push_back(line);
  if (state.pending.size() > kAhead) return LookUp(state, state.pending[state.pending.size() - 1 - kAhead]);
  return true;
}

bool LookUpRest(ScanState& state) {
  const std::size_t first = state.pending.size() > kAhead ? state.pending.size() - kAhead : 0;
  for (std::size_t i = first; i < state.pending.size(); ++i) {
    if (!LookUp(state, state.pending[i])) return false;
  }
  state.pending.clear();
  return true;
}

bool Scan(DuplicateScan& scan) {
  ScanState state{scan, {}, {}, {}, {}};
  ResetLineIndex(state.index, scan.expected_bytes / 96);
  state.pending.reserve(4096);
  ByteTap::Chunk chunk;
  const auto queue = [&](std::string_view line, uint64_t start) { return Queue(state, line, start); };
  while (TakeFromTap(scan.tap, chunk)) {
    scan.bytes += chunk.size;
    if (!SplitLines(state.splitter, chunk.data.get(), chunk.size, queue) || !LookUpRest(state)) return false;
  }
  return FinishLines(state.splitter, queue) && LookUpRest(state) && TappedWholeFile(scan.tap);
}

void RunScan(DuplicateScan& scan) {
  bool complete = false;
  try {
    complete = Scan(scan);
  } catch (...) {
    // Out of memory: the duplicate removal does the work itself later.
  }
  if (!complete) DropTap(scan.tap);
  if (IsOpen(scan.reduced) && (!complete || !FinishWriting(scan.reduced))) Close(scan.reduced);
  scan.complete = complete;
}

}  // namespace

std::string_view NormalizedLine(std::string_view raw) {
  const std::string_view text = TrimView(raw);
  return text.empty() ? std::string_view(" ") : text;
}

void StartDuplicateScan(DuplicateScan& scan, uint64_t expectedBytes, const std::string& reducedFolder) {
  scan.expected_bytes = expectedBytes;
  // Both files grow together. Where they might not both fit, the reduced
  // file waits for the merge as before, so that the merged file gets the room
  // first.
  constexpr uint64_t kRoomFactor = 3;
  constexpr uint64_t kRoomExtra = 64 << 20;
  if (!reducedFolder.empty() && platform::FreeSpace(reducedFolder) >= expectedBytes * kRoomFactor + kRoomExtra) {
    OpenUnnamedForWriting(scan.reduced, reducedFolder);
  }
  try {
    scan.thread = std::thread(RunScan, std::ref(scan));
  } catch (const std::system_error&) {
    // No thread to be had: the merge goes on alone, the removal does the rest.
    Close(scan.reduced);
    DropTap(scan.tap);
  }
}

DuplicateScan::~DuplicateScan() { FinishDuplicateScan(*this); }

void FinishDuplicateScan(DuplicateScan& scan) {
  EndTap(scan.tap, true);
  if (scan.thread.joinable()) scan.thread.join();
  CloseTapHandle(scan.tap);
}

}  // namespace vintrel
