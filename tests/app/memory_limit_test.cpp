/*
 * Checks ParseMemoryLimit against a table of accepted and rejected texts. A text is accepted as a
 * decimal count with an optional K, M or G in either case, optionally followed by B or iB, and
 * nothing else.
 */
#include "app/memory_limit.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>

namespace vintrel {
namespace {

TEST(MemoryLimitTest, ReadsBytesAndSuffixesOf1024) {
  struct Row {
    std::string_view text;
    bool read;
    uint64_t bytes;
  };
  // The two overflow rows sit on the edge: 17179869183 is 2^34 - 1, so shifted by 30 it is 2^64 -
  // 2^30 and fits, while 2^34 shifted by 30 is 2^64.
  const Row rows[] = {
      {"1", true, 1},
      {"4096", true, 4096},
      {"4K", true, 4096},
      {"4k", true, 4096},
      {"16M", true, 16ull << 20},
      {"256m", true, 256ull << 20},
      {"2G", true, 2ull << 30},
      {"18446744073709551615", true, UINT64_MAX},
      {"17179869183G", true, 17179869183ull << 30},
      {"18446744073709551616", false, 0},  // past 64 bits
      {"17179869184G", false, 0},          // past 64 bits once multiplied
      {"0", false, 0},
      {"0K", false, 0},
      {"", false, 0},
      {"K", false, 0},
      {"-1", false, 0},
      {"+1", false, 0},
      {" 1", false, 0},
      {"1 ", false, 0},
      {"1KB", true, 1024},
      {"1kb", true, 1024},
      {"1KiB", true, 1024},
      {"1kIb", true, 1024},
      {"256MB", true, 256ull << 20},
      {"256MiB", true, 256ull << 20},
      {"256mib", true, 256ull << 20},
      {"2GB", true, 2ull << 30},
      {"2GiB", true, 2ull << 30},
      {"2gB", true, 2ull << 30},
      {"17179869184GiB", false, 0},  // past 64 bits once multiplied
      {"1Ki", false, 0},
      {"1KiBB", false, 0},
      {"1KK", false, 0},
      {"1B", false, 0},
      {"1iB", false, 0},
      {"KB", false, 0},
      {"1 KB", false, 0},
      {"1T", false, 0},
      {"1TB", false, 0},
      {"1.5G", false, 0},
      {"0x10", false, 0},
  };
  for (const Row& row : rows) {
    // 7 is a marker: a rejected text must leave the output as it was.
    uint64_t bytes = 7;
    EXPECT_EQ(ParseMemoryLimit(row.text, bytes), row.read) << row.text;
    EXPECT_EQ(bytes, row.read ? row.bytes : 7) << row.text;
  }
}

}  // namespace
}  // namespace vintrel
