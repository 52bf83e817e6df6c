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
// Records whose slots are looked up ahead of their turn.
constexpr std::size_t kAhead = 8;
// No more parts than 2^kMaxBits.
constexpr unsigned kMaxBits = 16;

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

// A line whose hash an earlier line of its part had, taken for a repeat of
// that line until their texts are compared.
struct HashMatch {
  uint64_t earlier = 0;     // where the earlier line starts
  uint64_t later : 48 = 0;  // where this one starts
  uint64_t part : 16 = 0;
};
static_assert(kMaxBits <= 16 && sizeof(HashMatch) == 16);
// Offsets in the file stay far below 2^48: the index reaches no further.
constexpr uint64_t kOffsetMask = (uint64_t{1} << 48) - 1;
constexpr uint64_t kPartMask = (uint64_t{1} << 16) - 1;

// True when an earlier line of the part had the record's hash (and, without
// `matches`, its text); else enters the record as the first of its text.
// With `matches`, the match is noted there, so that the texts are compared
// later in the order of the file.
bool SeenBefore(PartTable& table, const LineRecord& record, std::size_t part, const SameLineText& same,
                std::vector<HashMatch>* matches, bool& ok) {
  uint64_t position = table.Position(record.hash);
  for (;;) {
    const Slot& slot = table.slots[position];
    if (slot.offsetPlusOne == 0) break;
    if (slot.hash == record.hash) {
      if (matches != nullptr) {
        HashMatch& match = matches->emplace_back();
        match.earlier = slot.offsetPlusOne - 1;
        match.later = record.offset & kOffsetMask;
        match.part = part & kPartMask;
        return true;
      }
      if (same(slot.offsetPlusOne - 1, record.offset, ok)) return true;
    }
    if (!ok) return false;
    if (++position == table.slots.size()) position = 0;
  }
  table.slots[position] = Slot{record.hash, record.offset + 1};
  if (++table.count * 4 >= table.slots.size() * 3) Grow(table);
  return false;
}

struct PartSearch {
  LinePartitions& partitions;
  const SameLineText& same;
  std::vector<uint64_t>& repeated;
  std::unique_ptr<LineRecord[]> records = std::make_unique_for_overwrite<LineRecord[]>(kReadRecords);
  uint64_t roomSlots = 0;
  PartTable table{};
  // Texts of one hash nearly always match: the matches wait here to be
  // compared together, up to `maxMatches`, and a part where two texts of one
  // hash differ is searched again, comparing each match at once.
  std::vector<HashMatch> matches{};
  std::size_t maxMatches = 0;
  std::vector<char> failed{};        // per part
  std::vector<std::size_t> again{};  // parts to search again
  uint64_t firstMarked = UINT64_MAX;
};

// Compares the texts of the waiting matches, in the order of the earlier
// lines so that lines near each other are read together; a part where two
// differ is to be searched again. False when a line cannot be read.
bool CompareMatches(PartSearch& search) {
  std::sort(search.matches.begin(), search.matches.end(), [](const HashMatch& a, const HashMatch& b) {
    return a.earlier != b.earlier ? a.earlier < b.earlier : a.later < b.later;
  });
  bool ok = true;
  for (const HashMatch& match : search.matches) {
    if (search.failed[match.part] != 0) continue;
    if (!search.same(match.earlier, match.later, ok)) {
      if (!ok) return false;
      search.failed[match.part] = 1;
      search.again.push_back(match.part);
    }
  }
  search.matches.clear();
  return true;
}

// Marks the repeated lines of one part, with the texts of its matches
// compared at once (`exact`) or noted for later. False when a part or a
// line cannot be read.
bool SearchPart(PartSearch& search, std::size_t part, bool exact) {
  PartTable& table = search.table;
  const uint64_t size = search.partitions.Size(part);
  // Room for every line of the part at three quarters full, within the room
  // given; a part of more distinct lines makes the table grow past it.
  const uint64_t wanted = std::bit_ceil(size + size / 3 + 1);
  // A fresh table, so that one grown for an earlier part gives its memory back.
  std::vector<Slot>(static_cast<std::size_t>(std::max<uint64_t>(std::min(wanted, search.roomSlots), 64)))
      .swap(table.slots);
  table.count = 0;
  std::vector<HashMatch>* matches = exact ? nullptr : &search.matches;
  bool ok = true;
  for (uint64_t first = 0; first < size; first += kReadRecords) {
    const std::size_t count = static_cast<std::size_t>(std::min<uint64_t>(kReadRecords, size - first));
    if (!search.partitions.Read(part, first, search.records.get(), count)) return false;
    for (std::size_t i = 0; i < count; ++i) {
      // The table is larger than the caches: a record's slot is on its way
      // by the time the record's turn comes.
      if (i + kAhead < count) Prefetch(table.slots.data() + table.Position(search.records[i + kAhead].hash));
      const LineRecord& record = search.records[i];
      uint64_t& word = search.repeated[record.line / 64];
      const uint64_t bit = uint64_t{1} << (record.line % 64);
      // Searched again: what the first search took for repeats is undone.
      if (exact) word &= ~bit;
      if (SeenBefore(table, record, part, search.same, matches, ok)) {
        word |= bit;
        // A line marked and then unmarked by a second search may count.
        search.firstMarked = std::min(search.firstMarked, record.line);
      }
      if (!ok) return false;
    }
    if (!exact && search.matches.size() >= search.maxMatches) {
      if (!CompareMatches(search)) return false;
      if (search.failed[part] != 0) {
        std::erase(search.again, part);
        return SearchPart(search, part, true);
      }
    }
  }
  return true;
}

// Searches again, comparing at once, the parts where texts of one hash differed.
bool SearchAgain(PartSearch& search) {
  for (const std::size_t part : search.again) {
    if (!SearchPart(search, part, true)) return false;
  }
  search.again.clear();
  return true;
}

}  // namespace

bool LinePartitions::Open(const std::string& folder, const platform::FileAccess& access, unsigned bits,
                          std::size_t bufferRecords) {
  bits_ = std::min(bits, kMaxBits);
  bufferRecords_ = std::max<std::size_t>(bufferRecords, 1);
  parts_.clear();
  parts_.resize(std::size_t{1} << bits_);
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
                       std::vector<uint64_t>& repeated, uint64_t& firstMarked) {
  PartSearch search{.partitions = partitions, .same = same, .repeated = repeated};
  search.roomSlots = std::max<uint64_t>(std::bit_floor(std::max<uint64_t>(roomBytes / sizeof(Slot), 1)), 64);
  search.table.bits = partitions.Bits();
  // The matches take half as much room as the table.
  search.maxMatches = static_cast<std::size_t>(std::max<uint64_t>(roomBytes / 2 / sizeof(HashMatch), 256));
  // They are compared once a batch of records has passed the most.
  search.matches.reserve(search.maxMatches + kReadRecords);
  search.failed.assign(partitions.Count(), 0);
  for (std::size_t part = 0; part < partitions.Count(); ++part) {
    if (partitions.Size(part) != 0 && !SearchPart(search, part, false)) return false;
    if (!SearchAgain(search)) return false;
  }
  const bool done = CompareMatches(search) && SearchAgain(search);
  firstMarked = search.firstMarked;
  return done;
}

}  // namespace vintrel
