#include "dedup/line_index.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "platform/memory.h"

namespace vintrel {

namespace {

uint64_t Load64(const char* p) {
  uint64_t value;
  std::memcpy(&value, p, sizeof value);
  return value;
}

// Multiplies to 128 bits and folds the halves: cheap and mixes every bit.
uint64_t Fold(uint64_t a, uint64_t b) {
  const Uint128 product = static_cast<Uint128>(a) * b;
  return static_cast<uint64_t>(product) ^ static_cast<uint64_t>(product >> 64);
}

constexpr uint64_t kSeed0 = 0xa0761d6478bd642full;
constexpr uint64_t kSeed1 = 0xe7037ed1a0b428dbull;
constexpr uint64_t kSeed2 = 0x8ebc6af09c88c6e3ull;

}  // namespace

uint64_t HashText(std::string_view text) {
  const char* p = text.data();
  std::size_t n = text.size();
  uint64_t h = kSeed0 ^ (n * kSeed2);
  while (n > 16) {
    h = Fold(Load64(p) ^ kSeed1, Load64(p + 8) ^ h);
    p += 16;
    n -= 16;
  }
  char tail[16] = {};
  std::memcpy(tail, p, n);
  h = Fold(Load64(tail) ^ kSeed1, Load64(tail + 8) ^ h);
  return Fold(h ^ kSeed2, h ^ kSeed0);
}

void ResetLineIndex(LineIndex& index, uint64_t expected, uint64_t least) {
  uint64_t capacity = expected + expected / 3;
  if (capacity < least) capacity = std::max<uint64_t>(least, 4);
  // Every lookup lands on another page of a table far larger than the caches;
  // with large pages the address translations stay cached as well.
  const std::size_t bytes = capacity * sizeof(uint64_t);
  auto* slots = static_cast<uint64_t*>(platform::AllocateZeroed(bytes));
  if (slots == nullptr) throw std::bad_alloc();
  platform::AdviseLargePages(slots, bytes);
  index.slots = std::unique_ptr<uint64_t[], LineSlotsRelease>(slots, LineSlotsRelease{bytes});
  index.capacity = capacity;
  index.count = 0;
}

bool LineIndexNeedsRoom(const LineIndex& index) { return index.count * 4 >= index.capacity * 3; }

void InsertNewLine(LineIndex& index, uint64_t hash, uint64_t offset) {
  FindOrInsertLine(index, hash, offset, [](uint64_t) { return false; });
}

}  // namespace vintrel
