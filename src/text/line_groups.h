#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace vintrel {

/// Tells a reader on another thread, line by line, how the lines of a file
/// being written are grouped: the writer knows that a line's text can only
/// repeat a line of its own group (the lines come in the order of a key that
/// equal texts share, and a group is a run of one key) or one of the lines to
/// keep (the heading). Once the writer breaks the order, no group holds from
/// that line on.
///
/// With its mark goes the line's length in the file, line end included, so
/// that the reader need not search where the line ends, nor whether an end
/// mark (Ctrl-Z) cuts it: a marked line holds none.
///
/// The writer marks each line before writing its bytes; the reader takes the
/// mark of a line only once the first of the line's bytes reached it through
/// a channel with a lock (the tap), which makes the mark seen. One writer, one
/// reader.
class LineGroups {
 public:
  enum Mark : uint8_t {
    kSameGroup = 0,  // in the group of the line before
    kNewGroup = 1,   // begins a group
    kKept = 2,       // may be repeated by any later line
  };

  LineGroups();
  ~LineGroups();
  LineGroups(const LineGroups&) = delete;
  LineGroups& operator=(const LineGroups&) = delete;

  /// Writer: groups will be marked; until then, and when never, none hold.
  void Open();

  /// Writer: the next line's mark and its bytes in the file. Nothing once
  /// the order broke; a line of kMaxLineBytes or more breaks it.
  void Add(Mark mark, std::size_t bytes) {
    if (!open_) return;
    if (bytes >= kMaxLineBytes || (written_ == kBlockLines && !NewBlock())) {
      Break();
      return;
    }
    tail_->marks[written_++] = static_cast<uint32_t>(bytes << 2) | mark;
    ++lines_;
  }

  /// Writer: no group holds from the next line on.
  void Break();

  /// Reader: the number of the first line no group holds for (0 when the
  /// writer never opened them).
  uint64_t BrokenAt() const { return brokenAt_.load(std::memory_order_relaxed); }

  /// Reader: the mark of the next line and its bytes, line after line from
  /// the first; only for lines before BrokenAt whose first byte has come.
  Mark Take(std::size_t& bytes) {
    if (head_ == nullptr || read_ == kBlockLines) NextBlock();
    const uint32_t mark = head_->marks[read_++];
    bytes = mark >> 2;
    return static_cast<Mark>(mark & 3);
  }

  static constexpr std::size_t kMaxLineBytes = std::size_t{1} << 30;

  /// Reader: takes no more marks (it has gone on without groups, or ended);
  /// the writer stops marking at its next block, so that marks no one reads
  /// do not pile up for the rest of the day.
  void Stop() { stopped_.store(true, std::memory_order_relaxed); }

 private:
  bool NewBlock();
  void NextBlock();

  static constexpr std::size_t kBlockLines = 64 << 10;
  // A line's bytes times four, plus its mark.
  struct Block {
    uint32_t marks[kBlockLines];
    Block* next = nullptr;
  };

  // Each side's fields on cache lines of their own: the other thread would
  // otherwise take the line away on every line written.
  static constexpr std::size_t kCacheLine = 64;

  // Writer's side.
  alignas(kCacheLine) Block* tail_ = nullptr;
  std::size_t written_ = kBlockLines;  // marks in the tail block
  uint64_t lines_ = 0;
  bool open_ = false;
  Block* first_ = nullptr;  // until the reader takes it over
  // Reader's side: blocks are freed once read.
  alignas(kCacheLine) Block* head_ = nullptr;
  std::size_t read_ = 0;
  // Written once, read on every line (or every block).
  alignas(kCacheLine) std::atomic<uint64_t> brokenAt_{0};
  std::atomic<bool> stopped_{false};
};

}  // namespace vintrel
