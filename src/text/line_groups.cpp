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

// Links an empty block behind the full tail; false when none can be had, or
// the reader takes no more marks.
bool LineGroups::NewBlock() {
  auto* block = stopped_.load(std::memory_order_relaxed) ? nullptr : new (std::nothrow) Block;
  if (block == nullptr) return false;
  (tail_ != nullptr ? tail_->next : first_) = block;
  tail_ = block;
  written_ = 0;
  return true;
}

void LineGroups::Break() {
  if (!open_) return;
  open_ = false;
  brokenAt_.store(lines_, std::memory_order_relaxed);
}

void LineGroups::NextBlock() {
  if (head_ == nullptr) {
    head_ = first_;
    return;
  }
  // A block goes only once the next is in use: the writer links it from
  // the one before.
  Block* next = head_->next;
  delete head_;
  head_ = next;
  read_ = 0;
}

}  // namespace vintrel
