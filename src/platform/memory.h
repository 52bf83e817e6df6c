#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

namespace vintrel::platform {

/// Asks that the memory at `data` (`size` bytes, not yet touched) be backed by
/// the system's large pages where it can be. For big tables read at random
/// places, which otherwise spend much of each access translating the address.
/// Only a hint: it does nothing where large pages are not offered.
void AdviseLargePages(void* data, std::size_t size);

/// `size` bytes of zeroed memory straight from the system, which zeroes pages
/// on first touch anyway: zeroing a fresh table again would touch every page
/// one more time. Null when refused. Release with FreeZeroed.
void* AllocateZeroed(std::size_t size);
void FreeZeroed(void* data, std::size_t size);

/// Memory from AllocateZeroed, given back when this goes.
class ZeroedBlock {
 public:
  ZeroedBlock() = default;
  /// Throws std::bad_alloc when the system refuses.
  explicit ZeroedBlock(std::size_t size) : data_(static_cast<char*>(AllocateZeroed(size))), size_(size) {
    if (data_ == nullptr && size > 0) throw std::bad_alloc();
  }
  ZeroedBlock(ZeroedBlock&& other) noexcept { *this = std::move(other); }
  ZeroedBlock& operator=(ZeroedBlock&& other) noexcept {
    if (this == &other) return *this;
    FreeZeroed(data_, size_);
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    return *this;
  }
  ~ZeroedBlock() { FreeZeroed(data_, size_); }

  char* data() const { return data_; }
  std::size_t size() const { return size_; }

 private:
  char* data_ = nullptr;
  std::size_t size_ = 0;
};

/// Bytes of physical memory in the machine; 0 when unknown.
uint64_t PhysicalMemory();

}  // namespace vintrel::platform
