#include "app/memory_limit.h"

#include "platform/memory.h"
#include "platform/process.h"

namespace vintrel {

namespace {

// The power of 1,024 that a unit written after the number stands for: K, KB
// or KiB for 1, M... for 2, G... for 3, in any letter case; 0 for no unit,
// -1 for anything else.
int UnitPower(std::string_view unit) {
  if (unit.empty()) return 0;
  int power = 0;
  switch (unit.front()) {
    case 'K':
    case 'k': power = 1; break;
    case 'M':
    case 'm': power = 2; break;
    case 'G':
    case 'g': power = 3; break;
    default: return -1;
  }
  unit.remove_prefix(1);
  if (!unit.empty() && (unit.front() == 'I' || unit.front() == 'i')) {
    unit.remove_prefix(1);
    if (unit.empty()) return -1;  // "Ki" alone is no unit
  }
  if (unit.empty()) return power;
  return unit.size() == 1 && (unit.front() == 'B' || unit.front() == 'b') ? power : -1;
}

}  // namespace

bool ParseMemoryLimit(std::string_view text, uint64_t& bytes) {
  std::size_t digits = 0;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
  const int power = UnitPower(text.substr(digits));
  if (digits == 0 || power < 0) return false;
  const unsigned shift = 10 * static_cast<unsigned>(power);
  uint64_t value = 0;
  for (const char c : text.substr(0, digits)) {
    const uint64_t digit = static_cast<uint64_t>(c - '0');
    if (value > (UINT64_MAX - digit) / 10) return false;
    value = value * 10 + digit;
  }
  if (value == 0 || value > (UINT64_MAX >> shift)) return false;
  bytes = value << shift;
  return true;
}

bool ReadMemoryLimit(uint64_t& bytes, std::string& badValue) {
  std::string value;
  if (platform::EnvironmentValue(kMemoryLimitVariable, value) && !value.empty()) {
    if (ParseMemoryLimit(value, bytes)) return true;
    badValue = value;
    return false;
  }
  const uint64_t physical = platform::PhysicalMemory();
  bytes = physical == 0 ? UINT64_MAX : physical / 4;
  return true;
}

}  // namespace vintrel
