#pragma once

#include <cstddef>
#include <cstdint>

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

/// Bytes of physical memory in the machine; 0 when unknown.
uint64_t PhysicalMemory();

}  // namespace vintrel::platform
