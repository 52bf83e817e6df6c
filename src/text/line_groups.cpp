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

// The tail block is full, or the line too long to mark.
void LineGroups::AddInNewBlock(Mark mark, std::size_t bytes) {
  if (bytes >= kMaxLineBytes) {
    Break();
    return;
  }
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
  tail_->marks[written_++] = static_cast<uint32_t>(bytes << 2) | mark;
  ++lines_;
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
