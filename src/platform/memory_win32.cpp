#include "platform/memory.h"

#include <windows.h>

namespace vintrel::platform {

// Windows backs memory with large pages only when it is allocated for them
// (MEM_LARGE_PAGES, which needs the lock-pages privilege), never afterwards.
void AdviseLargePages(void* /*data*/, std::size_t /*size*/) {}

void* AllocateZeroed(std::size_t size) {
  if (size == 0) return nullptr;
  return VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

void FreeZeroed(void* data, std::size_t /*size*/) {
  if (data != nullptr) VirtualFree(data, 0, MEM_RELEASE);
}

uint64_t PhysicalMemory() {
  MEMORYSTATUSEX status = {};
  status.dwLength = sizeof status;
  return GlobalMemoryStatusEx(&status) ? status.ullTotalPhys : 0;
}

}  // namespace vintrel::platform
