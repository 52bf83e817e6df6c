#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/compiler.h"

namespace vintrel {

/// Tells which lines of an earlier result of the day a merge must still
/// write: those not written already, in the same run of one time stamp, from
/// the sources (or, for a result read after another one, from either). Equal
/// lines carry equal stamps, so a line the sources still hold is met there.
/// Lines compare as the duplicate removal compares them, trimmed. A run of
/// one stamp too large to remember is carried whole: a line written twice
/// loses nothing, the duplicate removal drops the second.
class CarriedLines {
 public:
  using Stamp = Uint128;

  /// The merge writes `line` (the whole merged line) with `stamp`;
  /// `fromSource` when a source gave it, else an earlier result.
  void Written(Stamp stamp, std::string_view line, bool fromSource);

  /// Whether the earlier result's `line` with `stamp` is written already:
  /// from a source, or with `orCarried` also from an earlier result.
  bool AlreadyWritten(Stamp stamp, std::string_view line, bool orCarried);

 private:
  void MoveTo(Stamp stamp);

  static constexpr std::size_t kMaxBytes = std::size_t{32} << 20;
  static constexpr unsigned char kFromSource = 1;
  static constexpr unsigned char kFromCarried = 2;

  Stamp stamp_ = 0;
  bool started_ = false;
  bool full_ = false;
  std::size_t bytes_ = 0;
  std::unordered_map<std::string, unsigned char> lines_;  // of the stamp's run
};

}  // namespace vintrel
