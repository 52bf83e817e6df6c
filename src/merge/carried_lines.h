#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "merge/entry.h"
#include "platform/compiler.h"
#include "text/text_file.h"

namespace vintrel {

/// Which lines of the day's earlier results a merge writes again: those that
/// no source of the run holds. A result holds each source's entries in the
/// source's own order, among lines of other origins (systems without a
/// source, a log deleted since and written anew), so the lines of a system
/// that a source holds are found by walking the result and the source side
/// by side: a line equal to the source's next entry is that entry, any other
/// is carried. A line is left out only for an entry of equal text that the
/// merge writes from the source, so nothing is lost; a line found in no
/// order is written twice at most. A result read after another one
/// (EarlierResult::afterOther) also leaves out the lines written from that
/// one in the same run of one time stamp (compared trimmed, as the duplicate
/// removal compares them; a run too large to remember is carried whole).
class CarriedLines {
 public:
  using Stamp = Uint128;

  /// Reads earlier result number `result` (open for reading, its lines not
  /// yet read; they stay so) beside the entries of the open `sources` (their
  /// own reading left as it is), with buffers of `bufferSize` bytes, to learn
  /// which of its lines the sources hold. False when a file cannot be read.
  bool Learn(std::size_t result, const TextFile& file, std::span<const SourceCursor> sources, std::size_t bufferSize);

  /// Results are read after others (see EarlierResult::afterOther), so the
  /// lines written from each are remembered for a while.
  void CompareResults() { compared_ = true; }

  /// Whether the next line of result `result` (each line that IsCarriedLine
  /// takes, in file order), `line` with `stamp`, is to be written;
  /// `afterOther` as the result's.
  bool Carry(std::size_t result, Stamp stamp, std::string_view line, bool afterOther);

 private:
  struct Result {
    std::vector<uint64_t> held;  // one bit per line: a source holds it
    uint64_t next = 0;           // the line Carry is asked about next
  };

  void MoveTo(Stamp stamp);

  static constexpr std::size_t kMaxBytes = std::size_t{32} << 20;

  std::vector<Result> results_;
  // The lines written from earlier results in the current run of one stamp.
  bool compared_ = false;
  Stamp stamp_ = 0;
  bool started_ = false;
  bool full_ = false;
  std::size_t bytes_ = 0;
  std::unordered_map<std::string, bool> written_;
};

}  // namespace vintrel
