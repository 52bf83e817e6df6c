#pragma once

// Sample log text and temporary files shared by the micro-benchmarks.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace vintrel::bench {

/// Entry lines of about 110 bytes with CR LF, times rising from midnight;
/// every 20th line is no entry.
inline std::string MakeSampleLog(std::size_t bytes, int seed = 0) {
  std::string text;
  text.reserve(bytes + 256);
  uint64_t ms = static_cast<uint64_t>(seed) * 7;
  char line[256];
  for (int i = 0; text.size() < bytes; ++i) {
    ms += 150 + static_cast<uint64_t>((i * 7919 + seed) % 97);
    if (i % 20 == 19) {
      text += "    at Station.Step(Cell cell) line 42\r\n";
      continue;
    }
    const uint64_t s = ms / 1000;
    std::snprintf(line, sizeof line,
                  "24.05.2019\t%02u:%02u:%02u,%03u\t0.%03u\tConveyor start %05d station line cell order "
                  "lot part value limit\tOK\r\n",
                  static_cast<unsigned>(s / 3600 % 24), static_cast<unsigned>(s / 60 % 60),
                  static_cast<unsigned>(s % 60), static_cast<unsigned>(ms % 1000), static_cast<unsigned>(i % 1000),
                  i % 100000);
    text += line;
  }
  return text;
}

/// A file in the temporary folder, removed again when the object goes.
struct TempFile {
  std::filesystem::path path;

  explicit TempFile(const std::string& name, const std::string& content)
      : path(std::filesystem::temp_directory_path() / ("vintrel_micro_" + name)) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
  }
  ~TempFile() {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
};

}  // namespace vintrel::bench
