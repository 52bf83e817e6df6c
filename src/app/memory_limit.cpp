#include "app/memory_limit.h"

#include "platform/memory.h"
#include "platform/process.h"

namespace vintrel {

bool ParseMemoryLimit(std::string_view text, uint64_t& bytes) {
  unsigned shift = 0;
  if (!text.empty()) {
    switch (text.back()) {
      case 'K':
      case 'k': shift = 10; break;
      case 'M':
      case 'm': shift = 20; break;
      case 'G':
      case 'g': shift = 30; break;
      default: break;
    }
  }
  if (shift != 0) text.remove_suffix(1);
  if (text.empty()) return false;
  uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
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
