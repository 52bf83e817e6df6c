#include "dedup/dedup.h"

#include <algorithm>
#include <cstring>

#include "dedup/line_index.h"
#include "dedup/line_scan.h"
#include "platform/file.h"
#include "text/console.h"
#include "text/text_file.h"
#include "text/text_helpers.h"

namespace vintrel {

namespace {

constexpr std::size_t kChunkSize = 1 << 20;

// Room for the lines a file of `size` bytes is likely to hold; the index
// grows when lines turn out shorter.
uint64_t ExpectedLines(uint64_t size) { return size / 96; }

// Every line in the output is its text followed by CR LF, and no text holds
// an LF, so comparing text + CR LF with the bytes at `offset` compares the
// whole line.
bool SameLineAt(TextFile& output, uint64_t offset, std::string_view text, std::string& scratch) {
  const std::size_t size = text.size() + 2;
  if (offset + size > WrittenSize(output)) return false;
  scratch.resize(size);
  if (!ReadBack(output, offset, scratch.data(), size)) return false;
  return std::memcmp(scratch.data(), text.data(), text.size()) == 0 &&
         scratch[text.size()] == '\r' && scratch[text.size() + 1] == '\n';
}

// Gives the index twice the room, entering the lines written so far again
// from the output itself.
bool GrowIndex(LineIndex& index, TextFile& output) {
  LineIndex grown;
  ResetLineIndex(grown, index.count * 2);
  const uint64_t total = WrittenSize(output);
  std::string chunk(kChunkSize, '\0');
  std::string carry;
  uint64_t position = 0;
  uint64_t line_start = 0;
  while (position < total) {
    const std::size_t size = static_cast<std::size_t>(std::min<uint64_t>(kChunkSize, total - position));
    if (!ReadBack(output, position, chunk.data(), size)) return false;
    const char* p = chunk.data();
    const char* const end = p + size;
    while (p < end) {
      const char* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
      if (lf == nullptr) {
        carry.append(p, end);
        break;
      }
      std::string_view line(p, static_cast<std::size_t>(lf - p));
      if (!carry.empty()) {
        carry.append(line);
        line = carry;
      }
      if (!line.empty()) line.remove_suffix(1);  // the CR
      InsertNewLine(grown, HashText(line), line_start);
      carry.clear();
      line_start = position + static_cast<uint64_t>(lf + 1 - chunk.data());
      p = lf + 1;
    }
    position += size;
  }
  index = std::move(grown);
  return true;
}

// Writes each distinct trimmed line once, finding the repeats itself. False
// when a line could not be checked (with its error line).
bool WriteDistinctLines(TextFile& backup, TextFile& output, const std::string& outputPath) {
  LineIndex index;
  ResetLineIndex(index, ExpectedLines(CurrentSize(backup)));
  // Lines are read a few ahead of their lookup, so that their slots are on
  // the way into the cache by the time they are needed.
  struct Pending {
    std::string line;
    std::string_view text;
    uint64_t hash = 0;
    bool in_buffer = false;  // `text` points into the reader's buffer
  };
  constexpr std::size_t kAhead = 16;
  Pending pending[kAhead];
  std::size_t head = 0;
  std::size_t queued = 0;
  bool more = true;
  auto read_ahead = [&](Pending& slot) {
    std::string_view raw;
    slot.in_buffer = ReadLineInBuffer(backup, raw);
    if (!slot.in_buffer) {
      // The buffer is about to be refilled under the lines still waiting.
      for (Pending& other : pending) {
        if (&other == &slot || !other.in_buffer) continue;
        other.line.assign(other.text);
        other.text = other.line;
        other.in_buffer = false;
      }
      if (!ReadLine(backup, slot.line)) return false;
      raw = slot.line;
    }
    slot.text = NormalizedLine(raw);
    slot.hash = HashText(slot.text);
    PrefetchLine(index, slot.hash);
    return true;
  };
  for (; queued < kAhead && (more = read_ahead(pending[queued])); ++queued) {
  }
  std::string scratch;
  bool ok = true;
  // Each new line is written as soon as it is met: the output is the same as
  // writing the distinct lines afterwards in the order of first occurrence.
  while (queued > 0) {
    Pending& current = pending[head];
    const std::string_view text = current.text;
    const uint64_t offset = WrittenSize(output);
    if (offset > kMaxLineOffset) {
      WriteIoErrorLine("writing", outputPath, "file too large");
      ok = false;
      break;
    }
    const bool seen = FindOrInsertLine(index, current.hash, offset, [&](uint64_t at) {
      return SameLineAt(output, at, text, scratch);
    });
    if (!seen) {
      WriteLine(output, text);
      if (output.error != 0) break;
      if (LineIndexNeedsRoom(index) && !GrowIndex(index, output)) {
        WriteIoErrorLine("reading", outputPath, output);
        ok = false;
        break;
      }
    }
    if (!more || !(more = read_ahead(current))) --queued;
    head = (head + 1) % kAhead;
  }
  return ok;
}

// Writes the lines the scan did not find repeated. False when the file does
// not hold the lines the scan saw, so that its findings cannot be used.
bool WriteUnrepeatedLines(TextFile& backup, TextFile& output, const DuplicateScan& scan) {
  uint64_t number = 0;
  std::string line;
  std::string_view raw;
  for (;;) {
    if (!ReadLineInBuffer(backup, raw)) {
      if (!ReadLine(backup, line)) break;
      raw = line;
    }
    if (number >= scan.lines) return false;
    if (!IsRepeatedLine(scan, number)) {
      WriteLine(output, NormalizedLine(raw));
      if (output.error != 0) return true;
    }
    ++number;
  }
  return backup.error != 0 || number == scan.lines;
}

}  // namespace

std::string BackupPath(const std::string& outputPath) {
  std::string drive, dir, fname, ext;
  SplitPath(outputPath, drive, dir, fname, ext);
  // Parts too long to split: there is no backup name beside the output.
  if (drive.empty() && dir.empty() && fname.empty() && ext.empty()) return std::string();
  return FormatText("%s%s%s.bak", drive.c_str(), dir.c_str(), fname.c_str());
}

bool SkipDuplicateLines(const std::string& outputPath, DuplicateScan* scan) {
  WriteOutLine("-> Skip duplicate lines...");
  const std::string backupPath = BackupPath(outputPath);
  int rename_error = 0;
  // Renaming a file onto itself "succeeds" on POSIX, and the output would
  // then be emptied: a backup path naming the output is refused first.
  if (backupPath.empty() || backupPath == outputPath || platform::SameFile(outputPath, backupPath) ||
      !platform::RenameReplacing(outputPath, backupPath, rename_error)) {
    WriteErrLine("Renaming file failed!");
    return false;
  }

  const bool scanned = scan != nullptr && scan->complete && platform::FileSizeAt(backupPath) == scan->bytes;
  if (scanned && IsOpen(scan->reduced)) {
    int name_error = 0;
    if (NameFile(scan->reduced, outputPath, name_error)) {
      WriteOutLine("  -> Read file...");
      WriteOutLine("  -> Write file...");
      if (!Close(scan->reduced)) {
        WriteIoErrorLine("writing", outputPath, scan->reduced);
        return false;
      }
      return true;
    }
  }
  // Its room may be needed for writing the output here.
  if (scan != nullptr) Close(scan->reduced);

  TextFile backup;
  TextFile output;
  const auto open_both = [&] {
    OpenFailure backup_failure;
    if (!OpenForReading(backup, backupPath, backup_failure)) {
      WriteOpenFailureLine(backup_failure);
      return false;
    }
    OpenFailure output_failure;
    if (!OpenForWriting(output, outputPath, output_failure)) {
      WriteOpenFailureLine(output_failure);
      Close(backup);
      return false;
    }
    return true;
  };
  if (!open_both()) return false;

  WriteOutLine("  -> Read file...");
  bool ok = true;
  // The scan made during the merge holds for the file only if nothing changed
  // it since; a file that turns out to differ is done again the long way.
  if (scanned && CurrentSize(backup) == scan->bytes) {
    if (!WriteUnrepeatedLines(backup, output, *scan)) {
      Close(backup);
      Close(output);
      if (!open_both()) return false;
      ok = WriteDistinctLines(backup, output, outputPath);
    }
  } else {
    ok = WriteDistinctLines(backup, output, outputPath);
  }
  if (backup.error != 0) {
    WriteIoErrorLine("reading", backupPath, backup);
    ok = false;
  }
  Close(backup);
  WriteOutLine("  -> Write file...");
  if (!Close(output) && ok) {
    WriteIoErrorLine("writing", outputPath, output);
    ok = false;
  }
  return ok;
}

}  // namespace vintrel
