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

uint64_t Load32(const char* p) {
  uint32_t value;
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
  const uint64_t start = kSeed0 ^ (n * kSeed2);
  uint64_t h = start;
  if (n <= 16) {
    // Short texts read from both ends; the length tells the overlaps apart.
    uint64_t a = 0;
    uint64_t b = 0;
    if (n >= 8) {
      a = Load64(p);
      b = Load64(p + n - 8);
    } else if (n >= 4) {
      a = Load32(p);
      b = Load32(p + n - 4);
    } else if (n > 0) {
      a = (uint64_t{static_cast<unsigned char>(p[0])} << 16) | (uint64_t{static_cast<unsigned char>(p[n / 2])} << 8) |
          static_cast<unsigned char>(p[n - 1]);
    }
    h = Fold(a ^ kSeed1, b ^ h);
  } else {
    // Two independent chains over 32 bytes at a time, so that the multiplies
    // overlap; the last 16 bytes are read whole, overlapping those before.
    uint64_t other = start ^ kSeed1;
    while (n > 32) {
      h = Fold(Load64(p) ^ kSeed1, Load64(p + 8) ^ h);
      other = Fold(Load64(p + 16) ^ kSeed2, Load64(p + 24) ^ other);
      p += 32;
      n -= 32;
    }
    h ^= other;
    if (n > 16) h = Fold(Load64(p) ^ kSeed1, Load64(p + 8) ^ h);
    const char* last = text.data() + text.size() - 16;
    h = Fold(Load64(last) ^ kSeed1, Load64(last + 8) ^ h);
  }
  return Fold(h ^ kSeed2, h ^ kSeed0);
}

uint64_t QuickHash(std::string_view text) {
  const char* p = text.data();
  const std::size_t n = text.size();
  uint64_t a = 0;
  uint64_t b = 0;
  // The end and the middle: lines of one time stamp differ after it.
  if (n >= 8) {
    a = Load64(p + n - 8);
    b = Load64(p + n / 2 - 4);
  } else if (n >= 4) {
    a = Load32(p + n - 4);
    b = Load32(p);
  } else if (n > 0) {
    a = (uint64_t{static_cast<unsigned char>(p[0])} << 16) | (uint64_t{static_cast<unsigned char>(p[n / 2])} << 8) |
        static_cast<unsigned char>(p[n - 1]);
  }
  return Fold(a ^ kSeed1 ^ n, b ^ kSeed2);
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
