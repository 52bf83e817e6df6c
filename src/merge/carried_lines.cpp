/*
 * Decides which lines of the day's earlier results a merge writes again. Learn reads one result
 * beside second readers of the sources, which are grouped by system name. It sets a bit for every
 * result line that matches a source's next entry. Carry is then asked about the same lines in the
 * same order and refuses the marked ones. Once CompareResults has been called, Carry also refuses
 * lines of a later result that were already written from an earlier one under the same stamp. For
 * a result Learn never ran on, no line is held.
 */
#include "merge/carried_lines.h"

#include <memory>

#include "merge/earlier_result.h"
#include "text/line_reader.h"
#include "text/text_helpers.h"

namespace vintrel {

namespace {

std::string_view Compared(std::string_view line) {
  const std::string_view text = TrimView(line);
  return text.empty() ? std::string_view(" ") : text;
}

// A source read a second time, entry by entry, beside the result.
struct Follower {
  LineReader reader;
  SourceCursor recognizer;  // reads the stamps as the merge does; its file stays closed
  std::string_view next;    // the next entry as logged, trimmed; a view into the reader's buffer
  bool ended = false;
};

// Steps to the next line that the recognizer takes as an entry, passing over any lines in between.
// At the end of the file it sets `ended`, and reports success only when the reader saw no error.
bool MoveOn(Follower& follower) {
  std::string_view line;
  while (follower.reader.NextLine(line)) {
    if (RecognizeEntryText(follower.recognizer, line)) {
      follower.next = TrimView(line);
      return true;
    }
  }
  follower.ended = true;
  return follower.reader.Error() == 0;
}

}  // namespace

bool CarriedLines::Learn(std::size_t result, const TextFile& file, std::span<const SourceCursor> sources,
                         std::size_t bufferSize) {
  if (results_.size() <= result) results_.resize(result + 1);
  Result& learnt = results_[result];
  // Each source by its system's name; several may share one.
  std::vector<std::unique_ptr<Follower>> followers;
  std::unordered_map<std::string_view, std::vector<Follower*>> bySystem;
  for (const SourceCursor& source : sources) {
    // A source whose entry time is not valid gets no follower, so no result line is matched
    // through it.
    if (!source.entryTime.valid) continue;
    auto follower = std::make_unique<Follower>();
    source.file.StartSecondReader(follower->reader, bufferSize);
    follower->recognizer.conventions = source.conventions;
    follower->recognizer.expectedDay = source.expectedDay;
    if (!MoveOn(*follower)) return false;
    bySystem[source.systemName].push_back(follower.get());
    followers.push_back(std::move(follower));
  }
  LineReader reader;
  file.StartSecondReader(reader, bufferSize);
  std::string_view line;
  uint64_t number = 0;
  while (reader.NextLine(line)) {
    if (!IsCarriedLine(line)) continue;
    const uint64_t at = number++;
    if (learnt.held.size() * 64 <= at) learnt.held.push_back(0);
    const std::size_t tab = FindChar(line, '\t');
    if (tab == std::string_view::npos) continue;
    const auto it = bySystem.find(line.substr(0, tab));
    if (it == bySystem.end()) continue;
    const std::string_view text = TrimView(line.substr(tab + 1));
    // Only the first follower whose next entry equals the text takes the line, and it then moves
    // on. So two equal lines match two successive entries.
    for (Follower* follower : it->second) {
      if (follower->ended || follower->next != text) continue;
      learnt.held[at / 64] |= uint64_t{1} << (at % 64);
      if (!MoveOn(*follower)) return false;
      break;
    }
  }
  return reader.Error() == 0;
}

void CarriedLines::MoveTo(Stamp stamp) {
  if (started_ && stamp == stamp_) return;
  started_ = true;
  stamp_ = stamp;
  full_ = false;
  bytes_ = 0;
  written_.clear();
}

bool CarriedLines::Carry(std::size_t result, Stamp stamp, std::string_view line, bool afterOther) {
  if (result < results_.size()) {
    Result& learnt = results_[result];
    const uint64_t at = learnt.next++;
    if (at / 64 < learnt.held.size() && (learnt.held[at / 64] >> (at % 64) & 1) != 0) return false;
  }
  // Without CompareResults no result is read after another, so nothing needs remembering.
  if (!compared_) return true;
  MoveTo(stamp);
  if (full_) return true;
  std::string text(Compared(line));
  if (afterOther) return !written_.contains(text);
  // Remembered for a result read after this one.
  constexpr std::size_t kOverhead = 64;
  // Each remembered line costs its length plus a fixed 64 bytes. Past 32 MiB the run is marked
  // full and the set is dropped, so every further line of this stamp is carried.
  if (bytes_ + text.size() + kOverhead > kMaxBytes) {
    full_ = true;
    written_.clear();
    return true;
  }
  bytes_ += text.size() + kOverhead;
  written_.emplace(std::move(text), true);
  return true;
}

}  // namespace vintrel
