#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/file.h"

namespace vintrel {

/// A line of the scanned file as the partitions keep it.
struct LineRecord {
  uint64_t hash = 0;    // of its trimmed text
  uint64_t offset = 0;  // of its first byte in the file
  uint64_t line = 0;    // its number, from 0
};

/// The lines of a file too large for the index in memory, parted by hash into
/// scratch files, so that each part can be searched for repeats on its own:
/// lines of the same text always land in the same part. The files vanish
/// when this goes, or when the process ends.
class LinePartitions {
 public:
  LinePartitions() = default;
  LinePartitions(const LinePartitions&) = delete;
  LinePartitions& operator=(const LinePartitions&) = delete;

  /// Makes 2^`bits` (at most 2^16) empty parts in `folder` with no more than `access`, each
  /// buffering `bufferRecords` records. False when a file cannot be made
  /// (see Error).
  bool Open(const std::string& folder, const platform::FileAccess& access, unsigned bits, std::size_t bufferRecords);

  /// Adds a line to the part of its hash, in the order of the lines. False
  /// when the part cannot be written (see Error).
  bool Add(const LineRecord& record);

  /// Writes out what the buffers hold. False when that failed.
  bool Flush();

  unsigned Bits() const { return bits_; }
  std::size_t Count() const { return parts_.size(); }
  /// Records in part `part`, flushed or not.
  uint64_t Size(std::size_t part) const;

  /// Reads `count` records of part `part` from record `first` on, after Flush.
  bool Read(std::size_t part, uint64_t first, LineRecord* records, std::size_t count);

  /// The platform's number for the first failure; 0 when none.
  int Error() const { return error_; }

 private:
  struct Part {
    platform::OwnedFile file;
    std::vector<LineRecord> buffer;
    uint64_t written = 0;  // records in the file
  };

  bool WriteOut(Part& part);

  std::vector<Part> parts_;
  unsigned bits_ = 0;
  std::size_t bufferRecords_ = 0;
  int error_ = 0;
};

/// Whether the lines starting at two offsets have the same trimmed text;
/// clears `ok` when they cannot be read.
using SameLineText = std::function<bool(uint64_t earlier, uint64_t later, bool& ok)>;

/// Sets in `repeated` (one bit per line, room for every line) the bit of each
/// line whose trimmed text an earlier line had, one part at a time, with a
/// table of about `roomBytes` (more only for a part whose distinct lines do
/// not fit: the result never depends on the room). Lines of equal hash are
/// compared by `same`, so a collision never drops a line, mostly in batches
/// in the order of the earlier line, so that `same` may read ahead.
/// `firstMarked` gets a line no later than the first it marked (UINT64_MAX
/// when it marked none). False when a part or a line cannot be read.
bool MarkRepeatedLines(LinePartitions& partitions, uint64_t roomBytes, const SameLineText& same,
                       std::vector<uint64_t>& repeated, uint64_t& firstMarked);

}  // namespace vintrel
