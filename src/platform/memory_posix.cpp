/*
 * Backs the platform memory calls on POSIX with private anonymous mappings, which the system hands
 * out zeroed. FreeZeroed must get the size the block was mapped with, since munmap takes a length.
 */
#include "platform/memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace vintrel::platform {

void AdviseLargePages(void* data, std::size_t size) {
#if VINTREL_LINUX_FEATURES && defined(MADV_HUGEPAGE)
  // Only whole 2 MiB pages inside the range can be large ones.
  constexpr uintptr_t kLargePage = uintptr_t{2} << 20;
  // With data at 3 MiB and size 4 MiB, start rounds up to 4 MiB and end rounds down to 6 MiB, so
  // one large page is advised.
  const uintptr_t start = (reinterpret_cast<uintptr_t>(data) + kLargePage - 1) & ~(kLargePage - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + size) & ~(kLargePage - 1);
  if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
#else
  (void)data;
  (void)size;
#endif
}

void* AllocateZeroed(std::size_t size) {
  if (size == 0) return nullptr;
  void* data = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return data == MAP_FAILED ? nullptr : data;
}

void FreeZeroed(void* data, std::size_t size) {
  if (data != nullptr) munmap(data, size);
}

uint64_t PhysicalMemory() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageSize <= 0) return 0;
  return static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize);
}

}  // namespace vintrel::platform
