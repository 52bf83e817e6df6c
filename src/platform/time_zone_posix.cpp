#include "platform/time_zone.h"

#include <ctime>

namespace vintrel::platform {

namespace {

long OffsetAt(std::time_t at) {
  std::tm local{};
  if (localtime_r(&at, &local) == nullptr) return 0;
  return local.tm_gmtoff;
}

}  // namespace

std::vector<RepeatedTimes> RepeatedLocalTimes(int year, int month, int day, int days) {
  std::vector<RepeatedTimes> spans;
  tzset();
  // Local days lie within a day of the same UTC days; every zone's offset
  // stays within that. A change is looked for hour by hour, then found to
  // the second.
  constexpr std::time_t kHour = 3600;
  constexpr std::time_t kDay = 24 * kHour;
  const std::time_t firstDay = static_cast<std::time_t>(DaysFromEpoch(year, month, day)) * kDay;
  const std::time_t from = firstDay - kDay;
  const std::time_t to = firstDay + (days + 1) * kDay;
  long offset = OffsetAt(from);
  for (std::time_t at = from; at < to; at += kHour) {
    const long next = OffsetAt(at + kHour);
    if (next == offset) continue;
    std::time_t before = at;
    std::time_t after = at + kHour;
    while (after - before > 1) {
      const std::time_t middle = before + (after - before) / 2;
      (OffsetAt(middle) == offset ? before : after) = middle;
    }
    if (next < offset) {
      // Local time runs from `after` + next to `after` + offset twice.
      const std::time_t localStart = after + next;
      const std::time_t localEnd = after + offset;
      if (localEnd > firstDay && localStart < firstDay + days * kDay) {
        std::tm start{};
        gmtime_r(&localStart, &start);
        spans.push_back({start.tm_year + 1900, start.tm_mon + 1, start.tm_mday, start.tm_hour, start.tm_min,
                         start.tm_sec, static_cast<int>(offset - next)});
      }
    }
    offset = next;
  }
  return spans;
}

}  // namespace vintrel::platform
