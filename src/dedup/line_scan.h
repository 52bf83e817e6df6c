#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "dedup/line_index.h"
#include "platform/file.h"
#include "text/byte_tap.h"
#include "text/line_groups.h"
#include "text/text_file.h"
#include "text/text_helpers.h"

namespace vintrel {

/// The name the reduced file bears in the output's folder while it is
/// written, where it cannot be written without a name.
inline constexpr std::string_view kReducedFileTempName = "~vintrel-reduced-file.tmp";

/// What the search for repeated lines may take: memory for its index up to
/// `limit`, and past that, scratch files in `folder`, where the lines are
/// parted by hash and each part searched on its own.
struct ScanMemory {
  uint64_t limit = UINT64_MAX;  // bytes
  std::string folder;
  platform::FileAccess access;  // who may read the scratch files
  // The hash of a line's trimmed text; a weak one makes texts collide.
  uint64_t (*hash)(std::string_view) = HashText;
};

/// Finds the repeated lines of a file while it is being written, on a thread
/// of its own: the merge keeps one processor busy, and this work would
/// otherwise follow it. The file is fed through `tap`. Lines are split as
/// ReadLine splits a file, from the bytes as they stand in it.
struct DuplicateScan {
  ByteTap tap;
  LineGroups groups;  // how the writer groups the lines, when it does
  std::thread thread;
  uint64_t expectedBytes = 0;
  ScanMemory memory;  // set before the start
  // Valid after FinishDuplicateScan when `complete`:
  bool complete = false;           // every byte of the file was scanned
  uint64_t bytes = 0;              // bytes the file was written with
  uint64_t lines = 0;              // lines in the file, as ReadLine splits them
  std::vector<uint64_t> repeated;  // one bit per line: its trimmed text came before
  // The reduced file itself, written as the repeats are found, as a new file
  // that the duplicate removal puts in place at the output's name; closed
  // (and so gone) when it could not be written whole.
  TextFile reduced;

  DuplicateScan() = default;
  DuplicateScan(const DuplicateScan&) = delete;
  DuplicateScan& operator=(const DuplicateScan&) = delete;
  // A run cut short by an exception must not leave the thread running.
  ~DuplicateScan();
};

/// A line as the reduced file holds it: trimmed, a blank line as " ".
inline std::string_view NormalizedLine(std::string_view raw) {
  const std::string_view text = TrimView(raw);
  return text.empty() ? std::string_view(" ") : text;
}

/// Starts the scan for a file of about `expectedBytes`. With a `reducedFolder`,
/// the scan also writes the reduced file there, with no more than `access`,
/// when that folder's file system can hold a file without a name and has room
/// for both files.
void StartDuplicateScan(DuplicateScan& scan, uint64_t expectedBytes, const std::string& reducedFolder = "",
                        const platform::FileAccess& access = {});

/// Waits for the scan to end (ending the tap if the writer never did) and
/// lets go of the file.
void FinishDuplicateScan(DuplicateScan& scan);

/// Writes to `output` the lines of `input` (open for reading) that the
/// complete `scan` of it did not find repeated. False when `input` does not
/// hold the lines the scan saw, so that its findings cannot be used.
bool WriteUnrepeatedLines(TextFile& input, TextFile& output, const DuplicateScan& scan);

enum class DistinctLinesEnd {
  kDone,
  kReadFailed,     // `input` could not be read (`input.error` tells why when the platform does)
  kWriteFailed,    // see `output.error`
  kTooLarge,       // a line starts beyond the reach of the index
  kScratchFailed,  // a scratch file could not be made or written (see `scratchError`)
};

/// The scan's work on the calling thread, over the whole of `input` (open for
/// reading): writes to `output` each distinct trimmed line once, in the order
/// of first occurrence, within `memory`.
DistinctLinesEnd WriteDistinctLines(TextFile& input, TextFile& output, const ScanMemory& memory = {},
                                    int* scratchError = nullptr);

}  // namespace vintrel
