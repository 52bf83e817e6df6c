#include "merge/carried_lines.h"

#include "text/text_helpers.h"

namespace vintrel {

namespace {

std::string_view Compared(std::string_view line) {
  const std::string_view text = TrimView(line);
  return text.empty() ? std::string_view(" ") : text;
}

}  // namespace

void CarriedLines::MoveTo(Stamp stamp) {
  if (started_ && stamp == stamp_) return;
  started_ = true;
  stamp_ = stamp;
  full_ = false;
  bytes_ = 0;
  lines_.clear();
}

void CarriedLines::Written(Stamp stamp, std::string_view line, bool fromSource) {
  MoveTo(stamp);
  if (full_) return;
  const std::string_view text = Compared(line);
  // Beyond this the run is carried whole rather than held in memory.
  constexpr std::size_t kOverhead = 64;
  if (bytes_ + text.size() + kOverhead > kMaxBytes) {
    full_ = true;
    lines_.clear();
    return;
  }
  auto [it, added] = lines_.try_emplace(std::string(text), 0);
  if (added) bytes_ += text.size() + kOverhead;
  it->second |= fromSource ? kFromSource : kFromCarried;
}

bool CarriedLines::AlreadyWritten(Stamp stamp, std::string_view line, bool orCarried) {
  MoveTo(stamp);
  if (full_) return false;
  const auto it = lines_.find(std::string(Compared(line)));
  if (it == lines_.end()) return false;
  return (it->second & (orCarried ? kFromSource | kFromCarried : kFromSource)) != 0;
}

}  // namespace vintrel
