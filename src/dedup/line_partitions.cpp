#include "dedup/line_partitions.h"

#include <algorithm>
#include <bit>
#include <memory>
#include <utility>

#include "platform/compiler.h"

namespace vintrel {

namespace {

// Records read back from a part at once.
constexpr std::size_t kReadRecords = 4096;

std::size_t PartOf(uint64_t hash, unsigned bits) {
  return bits == 0 ? 0 : static_cast<std::size_t>(hash >> (64 - bits));
}

// One line of a part in the table that finds its repeats: the whole hash,
// and where the line's first occurrence starts (plus one; 0 is empty).
struct Slot {
  uint64_t hash = 0;
  uint64_t offsetPlusOne = 0;
};

struct PartTable {
  std::vector<Slot> slots;
  uint64_t count = 0;
  unsigned bits = 0;  // of the hash that chose the part: the same in all of it

  uint64_t Position(uint64_t hash) const {
    const uint64_t mixed = std::rotl(hash, static_cast<int>(bits));
    return static_cast<uint64_t>((static_cast<Uint128>(mixed) * slots.size()) >> 64);
  }
};

void PlaceSlot(PartTable& table, const Slot& slot) {
  uint64_t position = table.Position(slot.hash);
  while (table.slots[position].offsetPlusOne != 0) {
    if (++position == table.slots.size()) position = 0;
  }
  table.slots[position] = slot;
}

void Grow(PartTable& table) {
  std::vector<Slot> old(table.slots.size() * 2);
  old.swap(table.slots);
  for (const Slot& slot : old) {
    if (slot.offsetPlusOne != 0) PlaceSlot(table, slot);
  }
}

// True when an earlier line of the part had the record's text; else enters
// the record as the first of its text.
bool SeenBefore(PartTable& table, const LineRecord& record, const SameLineText& same, bool& ok) {
  uint64_t position = table.Position(record.hash);
  for (;;) {
    const Slot& slot = table.slots[position];
    if (slot.offsetPlusOne == 0) break;
    if (slot.hash == record.hash && same(slot.offsetPlusOne - 1, record.offset, ok)) return true;
    if (!ok) return false;
    if (++position == table.slots.size()) position = 0;
  }
  table.slots[position] = Slot{record.hash, record.offset + 1};
  if (++table.count * 4 >= table.slots.size() * 3) Grow(table);
  return false;
}

}  // namespace

bool LinePartitions::Open(const std::string& folder, const platform::FileAccess& access, unsigned bits,
                          std::size_t bufferRecords) {
  bits_ = bits;
  bufferRecords_ = std::max<std::size_t>(bufferRecords, 1);
  parts_.clear();
  parts_.resize(std::size_t{1} << bits);
  for (Part& part : parts_) {
    platform::FileHandle handle;
    if (!platform::OpenScratchFile(folder, handle, access, error_)) return false;
    part.file = platform::OwnedFile(handle);
  }
  return true;
}

bool LinePartitions::WriteOut(Part& part) {
  if (part.buffer.empty()) return true;
  const std::size_t bytes = part.buffer.size() * sizeof(LineRecord);
  if (!platform::WriteBytesAt(part.file.Get(), part.written * sizeof(LineRecord),
                              reinterpret_cast<const char*>(part.buffer.data()), bytes, error_)) {
    return false;
  }
  part.written += part.buffer.size();
  part.buffer.clear();
  return true;
}

bool LinePartitions::Add(const LineRecord& record) {
  Part& part = parts_[PartOf(record.hash, bits_)];
  // Room for the buffer comes with the part's first line, so that parts
  // never used cost nothing.
  if (part.buffer.capacity() == 0) part.buffer.reserve(bufferRecords_);
  part.buffer.push_back(record);
  return part.buffer.size() < bufferRecords_ || WriteOut(part);
}

bool LinePartitions::Flush() {
  for (Part& part : parts_) {
    if (!WriteOut(part)) return false;
    // Its memory goes back before the parts are searched.
    std::vector<LineRecord>().swap(part.buffer);
  }
  return true;
}

uint64_t LinePartitions::Size(std::size_t part) const { return parts_[part].written + parts_[part].buffer.size(); }

bool LinePartitions::Read(std::size_t part, uint64_t first, LineRecord* records, std::size_t count) {
  return platform::ReadExactlyAt(parts_[part].file.Get(), first * sizeof(LineRecord), reinterpret_cast<char*>(records),
                                 count * sizeof(LineRecord), error_);
}

bool MarkRepeatedLines(LinePartitions& partitions, uint64_t roomBytes, const SameLineText& same,
                       std::vector<uint64_t>& repeated) {
  const auto records = std::make_unique_for_overwrite<LineRecord[]>(kReadRecords);
  const uint64_t roomSlots = std::max<uint64_t>(std::bit_floor(std::max<uint64_t>(roomBytes / sizeof(Slot), 1)), 64);
  PartTable table;
  table.bits = partitions.Bits();
  for (std::size_t part = 0; part < partitions.Count(); ++part) {
    const uint64_t size = partitions.Size(part);
    if (size == 0) continue;
    // Room for every line of the part at three quarters full, within the room
    // given; a part of more distinct lines makes the table grow past it.
    const uint64_t wanted = std::bit_ceil(size + size / 3 + 1);
    // A fresh table, so that one grown for an earlier part gives its memory back.
    std::vector<Slot>(static_cast<std::size_t>(std::max<uint64_t>(std::min(wanted, roomSlots), 64))).swap(table.slots);
    table.count = 0;
    bool ok = true;
    for (uint64_t first = 0; first < size; first += kReadRecords) {
      const std::size_t count = static_cast<std::size_t>(std::min<uint64_t>(kReadRecords, size - first));
      if (!partitions.Read(part, first, records.get(), count)) return false;
      for (std::size_t i = 0; i < count; ++i) {
        const LineRecord& record = records[i];
        if (SeenBefore(table, record, same, ok)) repeated[record.line / 64] |= uint64_t{1} << (record.line % 64);
        if (!ok) return false;
      }
    }
  }
  return true;
}

}  // namespace vintrel
