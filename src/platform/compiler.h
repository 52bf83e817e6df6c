#pragma once

// The few compiler extensions the program uses, in one place. GCC and Clang
// (MinGW-w64 included) have them all.

#include <cstddef>
#include <cstdint>

namespace vintrel {

/// Unsigned 128-bit integer.
using Uint128 = __uint128_t;

/// Inlined wherever called, for the few helpers of every line that the
/// compiler would otherwise call.
#define VINTREL_ALWAYS_INLINE inline __attribute__((always_inline))

/// Never inlined: the rare path of a loop of every line, which would
/// otherwise make the loop save and restore registers on each call.
#define VINTREL_NOINLINE __attribute__((noinline))

/// Starts loading the cache line at `address` for a read soon after.
inline void Prefetch(const void* address) { __builtin_prefetch(address); }

/// Starts loading `lines` cache lines from `address` on. Any address will
/// do, null included: a prefetch never faults, and the lines are counted on
/// the address as a number.
inline void PrefetchLines(const void* address, std::size_t lines) {
  const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(address);
  for (std::size_t i = 0; i < lines; ++i) __builtin_prefetch(reinterpret_cast<const void*>(at + i * 64));
}

}  // namespace vintrel
