#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/compiler.h"
#include "platform/memory.h"

namespace vintrel {

// The slots come zeroed from the system, not from the heap.
struct LineSlotsRelease {
  std::size_t bytes = 0;
  void operator()(uint64_t* data) const { platform::FreeZeroed(data, bytes); }
};

/// Set of distinct lines that holds no text: each slot keeps the offset of
/// the line in the file written so far and a few bits of its hash. The text
/// itself is compared against the file on a hash match, so memory stays at
/// eight bytes a slot however long the lines are.
struct LineIndex {
  std::unique_ptr<uint64_t[], LineSlotsRelease> slots;  // 0 empty; else (hash tag << 40) | (offset + 1)
  uint64_t capacity = 0;
  uint64_t count = 0;
};

/// Largest offset a slot can hold (1 TiB).
constexpr uint64_t kMaxLineOffset = (uint64_t{1} << 40) - 2;

/// Fast 64-bit hash of a line's bytes.
uint64_t HashText(std::string_view text);

/// Cheaper hash of a line's length and a few of its bytes, for sets of few
/// lines, where a collision costs only a comparison.
uint64_t QuickHash(std::string_view text);

/// Empties the index and gives it room for about `expected` lines, and for
/// no fewer than `least` slots.
void ResetLineIndex(LineIndex& index, uint64_t expected, uint64_t least = 1024);

/// True when the index is full enough to need a rebuild with more room.
bool LineIndexNeedsRoom(const LineIndex& index);

/// Enters a line known to be new.
void InsertNewLine(LineIndex& index, uint64_t hash, uint64_t offset);

inline uint64_t SlotOf(const LineIndex& index, uint64_t hash) {
  return static_cast<uint64_t>((static_cast<Uint128>(hash) * index.capacity) >> 64);
}

/// Starts loading the slot a later lookup of `hash` will look at first: the
/// table is far larger than the caches, and each lookup would wait for it.
inline void PrefetchLine(const LineIndex& index, uint64_t hash) { Prefetch(index.slots.get() + SlotOf(index, hash)); }

/// Looks up the line with `hash`; `same(offset)` tells whether the line stored
/// at `offset` has the same text. When none has, the line is entered with
/// `offset` (in the slot put in `entered`, when given) and false is returned.
template <typename Same>
VINTREL_ALWAYS_INLINE bool FindOrInsertLine(LineIndex& index, uint64_t hash, uint64_t offset, Same&& same,
                                            uint64_t* entered = nullptr) {
  const uint64_t capacity = index.capacity;
  uint64_t position = SlotOf(index, hash);
  const uint64_t tag = hash & 0xFFFFFF;
  for (;;) {
    const uint64_t slot = index.slots[position];
    if (slot == 0) {
      index.slots[position] = (tag << 40) | (offset + 1);
      ++index.count;
      if (entered != nullptr) *entered = position;
      return false;
    }
    if ((slot >> 40) == tag && same((slot & ((uint64_t{1} << 40) - 1)) - 1)) return true;
    if (++position == capacity) position = 0;
  }
}

/// Looks up the line with `hash` as FindOrInsertLine does, entering nothing.
template <typename Same>
VINTREL_ALWAYS_INLINE bool FindLine(const LineIndex& index, uint64_t hash, Same&& same) {
  if (index.count == 0) return false;
  const uint64_t capacity = index.capacity;
  uint64_t position = SlotOf(index, hash);
  const uint64_t tag = hash & 0xFFFFFF;
  for (;;) {
    const uint64_t slot = index.slots[position];
    if (slot == 0) return false;
    if ((slot >> 40) == tag && same((slot & ((uint64_t{1} << 40) - 1)) - 1)) return true;
    if (++position == capacity) position = 0;
  }
}

}  // namespace vintrel
