#include "platform/memory.h"

#include <sys/mman.h>

#include <cstdint>

namespace vintrel::platform {

void AdviseLargePages(void* data, std::size_t size) {
#ifdef MADV_HUGEPAGE
  // Only whole 2 MiB pages inside the range can be large ones.
  constexpr uintptr_t kLargePage = uintptr_t{2} << 20;
  const uintptr_t start = (reinterpret_cast<uintptr_t>(data) + kLargePage - 1) & ~(kLargePage - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + size) & ~(kLargePage - 1);
  if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
#else
  (void)data;
  (void)size;
#endif
}

}  // namespace vintrel::platform
