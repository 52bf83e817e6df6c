#include "text/line_groups.h"

#include <new>

namespace vintrel {

LineGroups::LineGroups() = default;

LineGroups::~LineGroups() {
  Block* block = head_ != nullptr ? head_ : first_;
  while (block != nullptr) {
    Block* next = block->next;
    delete block;
    block = next;
  }
}

void LineGroups::Open() {
  open_ = true;
  brokenAt_.store(UINT64_MAX, std::memory_order_relaxed);
}

void LineGroups::Add(Mark mark) {
  if (!open_) return;
  if (written_ == kBlockLines) {
    auto* block = stopped_.load(std::memory_order_relaxed) ? nullptr : new (std::nothrow) Block;
    if (block == nullptr) {
      Break();
      return;
    }
    (tail_ != nullptr ? tail_->next : first_) = block;
    tail_ = block;
    written_ = 0;
  }
  tail_->marks[written_++] = mark;
  ++lines_;
}

void LineGroups::Break() {
  if (!open_) return;
  open_ = false;
  brokenAt_.store(lines_, std::memory_order_relaxed);
}

LineGroups::Mark LineGroups::Take() {
  if (head_ == nullptr) head_ = first_;
  // A block goes only once the next is in use: the writer links it from
  // the one before.
  if (read_ == kBlockLines) {
    Block* next = head_->next;
    delete head_;
    head_ = next;
    read_ = 0;
  }
  return head_->marks[read_++];
}

}  // namespace vintrel
