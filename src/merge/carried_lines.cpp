#include "merge/carried_lines.h"

#include <algorithm>
#include <memory>

#include "merge/earlier_result.h"
#include "text/line_splitter.h"
#include "text/text_helpers.h"

namespace vintrel {

namespace {

std::string_view Compared(std::string_view line) {
  const std::string_view text = TrimView(line);
  return text.empty() ? std::string_view(" ") : text;
}

// The system's name and the line as logged; no name for a line without a TAB.
bool SplitNamed(std::string_view line, std::string_view& name, std::string_view& logged) {
  const std::size_t tab = FindChar(line, '\t');
  if (tab == std::string_view::npos) return false;
  name = line.substr(0, tab);
  logged = line.substr(tab + 1);
  return true;
}

}  // namespace

void CarriedLines::SourceBegins(const std::string& name, std::string_view firstLine) {
  systems_[name].firstLines.emplace_back(TrimView(firstLine));
}

bool CarriedLines::Learn(std::size_t result, TextFile& file) {
  if (results_.size() <= result) results_.resize(result + 1);
  Progresses& progresses = results_[result];
  struct Search {
    const std::vector<std::string>* firstLines = nullptr;
    uint64_t lines = 0;
    std::vector<uint64_t> found;  // where each source's first line is, UINT64_MAX until met
  };
  std::unordered_map<std::string_view, Search> searches;
  for (const auto& [name, system] : systems_) {
    Search& search = searches[name];
    search.firstLines = &system.firstLines;
    search.found.assign(system.firstLines.size(), UINT64_MAX);
  }
  const auto onLine = [&](std::string_view line, uint64_t) {
    std::string_view name;
    std::string_view logged;
    if (!IsCarriedLine(line) || !SplitNamed(line, name, logged)) return true;
    const auto it = searches.find(name);
    if (it == searches.end()) return true;
    Search& search = it->second;
    const std::vector<std::string>& firstLines = *search.firstLines;
    const std::string_view text = TrimView(logged);
    for (std::size_t i = 0; i < firstLines.size(); ++i) {
      if (search.found[i] == UINT64_MAX && firstLines[i] == text) search.found[i] = search.lines;
    }
    ++search.lines;
    return true;
  };
  constexpr std::size_t kPiece = 1 << 20;
  const auto piece = std::make_unique_for_overwrite<char[]>(kPiece);
  LineSplitter splitter;
  uint64_t offset = 0;
  for (;;) {
    const std::ptrdiff_t got = file.ReadAt(offset, piece.get(), kPiece);
    if (got < 0) return false;
    if (got == 0) break;
    SplitLines(splitter, piece.get(), static_cast<std::size_t>(got), onLine);
    if (splitter.ended) break;
    offset += static_cast<uint64_t>(got);
  }
  FinishLines(splitter, onLine);
  for (const auto& [name, search] : searches) {
    Progress progress;
    // A source not found holds lines the result does not: every line the
    // result holds of that system is carried.
    for (const uint64_t at : search.found) {
      if (at == UINT64_MAX) {
        progress.sourcesBegin = UINT64_MAX;
        break;
      }
      progress.sourcesBegin = std::min(progress.sourcesBegin, at);
    }
    progresses[name] = progress;
  }
  return true;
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
  std::string_view name;
  std::string_view logged;
  if (result < results_.size() && SplitNamed(line, name, logged)) {
    const auto it = results_[result].find(name);
    if (it != results_[result].end() && it->second.seen++ >= it->second.sourcesBegin) return false;
  }
  if (!compared_) return true;
  MoveTo(stamp);
  if (full_) return true;
  std::string text(Compared(line));
  if (afterOther) return !written_.contains(text);
  // Remembered for a result read after this one.
  constexpr std::size_t kOverhead = 64;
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
