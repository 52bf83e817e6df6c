#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vintrel {

/// The least memory the search for repeated lines works in; a smaller limit
/// is raised to it (it then works slowly, through scratch files).
inline constexpr uint64_t kMemoryLimitFloor = 1024;

/// The variable that sets the memory the duplicate removal may use.
inline constexpr const char* kMemoryLimitVariable = "VINTREL_MEMORY_LIMIT";

/// Reads a memory size: a whole number of bytes, or one directly followed by
/// K, KB or KiB, M, MB or MiB, G, GB or GiB (any letter case) for units of
/// 1,024, 1,024² or 1,024³. False for anything else: no digits, another
/// suffix, blanks, zero, or more than 64 bits hold.
bool ParseMemoryLimit(std::string_view text, uint64_t& bytes);

/// The memory the duplicate removal may use: the variable's value when it is
/// set and not empty, else a quarter of the machine's physical memory (all of
/// it may be used when that is unknown). False, with the value in `badValue`,
/// when the variable holds something ParseMemoryLimit cannot read.
bool ReadMemoryLimit(uint64_t& bytes, std::string& badValue);

}  // namespace vintrel
