#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/compiler.h"
#include "text/text_file.h"

namespace vintrel {

/// Which lines of the day's earlier results a merge writes again: every line
/// of a system that has no source in the run, and of a system that has, the
/// lines that come before its source's first entry there. A result holds a
/// source's lines in the source's own order, so the file merged before, or
/// that file with lines added, begins where the system's lines begin; a log
/// written anew after /delsource took the one merged before is not found at
/// all, and every line of its system is carried. A result read after another
/// one (EarlierResult::afterOther) also leaves out the lines written from
/// that one in the same run of one time stamp (compared trimmed, as the
/// duplicate removal compares them; a run too large to remember is carried
/// whole, which writes a line twice rather than lose it).
class CarriedLines {
 public:
  using Stamp = Uint128;

  /// A source of system `name` begins with the entry `firstLine`, as logged.
  void SourceBegins(const std::string& name, std::string_view firstLine);

  /// Reads earlier result number `result` (open for reading, its lines not
  /// yet read; they stay so) to learn where each source's lines begin in it.
  /// False when it cannot be read.
  bool Learn(std::size_t result, TextFile& file);

  /// Results are read after others (see EarlierResult::afterOther), so the
  /// lines written from each are remembered for a while.
  void CompareResults() { compared_ = true; }

  /// Whether the next line of result `result`, `line` (behind its system's
  /// name) with `stamp`, is to be written; `afterOther` as the result's.
  bool Carry(std::size_t result, Stamp stamp, std::string_view line, bool afterOther);

 private:
  struct System {
    std::vector<std::string> firstLines;  // of its sources, trimmed
  };
  struct Progress {
    uint64_t sourcesBegin = UINT64_MAX;  // the system's first line that a source holds
    uint64_t seen = 0;
  };
  using Progresses = std::unordered_map<std::string_view, Progress>;

  void MoveTo(Stamp stamp);

  static constexpr std::size_t kMaxBytes = std::size_t{32} << 20;

  std::unordered_map<std::string, System> systems_;
  std::vector<Progresses> results_;  // keys view the names in systems_
  // The lines written from earlier results in the current run of one stamp.
  bool compared_ = false;
  Stamp stamp_ = 0;
  bool started_ = false;
  bool full_ = false;
  std::size_t bytes_ = 0;
  std::unordered_map<std::string, bool> written_;
};

}  // namespace vintrel
