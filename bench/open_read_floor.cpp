// What a merge of many sources cannot do without, and nothing more: each
// source's look that narrows the result's access, its exclusive open, its
// reading in turns with the others (one buffer each, sized as the merge sizes
// them), its stamp at the end and its close, through the same calls as
// vintrel. The bound on how close a run over thousands of small logs can come
// to one over a few large ones.
//
//   open_read_floor FILE...   (or: open_read_floor --list LIST, NUL-separated)

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "merge/merge.h"
#include "platform/file.h"
#include "platform/memory.h"

namespace {

namespace platform = vintrel::platform;

struct Source {
  platform::FileHandle handle;
  uint64_t position = 0;
  bool open = false;
};

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> paths;
  if (argc == 3 && std::string(argv[1]) == "--list") {
    std::ifstream list(argv[2], std::ios::binary);
    std::string path;
    while (std::getline(list, path, '\0')) paths.push_back(path);
  } else {
    paths.assign(argv + 1, argv + argc);
  }
  if (paths.empty()) {
    std::fprintf(stderr, "usage: open_read_floor FILE... | --list LIST\n");
    return 2;
  }
  platform::RaiseOpenFileLimit();
  platform::FileAccess access;
  uint64_t expected = 0;
  for (const std::string& path : paths) expected += platform::NarrowAccess(access, path);

  const std::size_t size = vintrel::SourceBufferSize(paths.size());
  platform::ZeroedBlock buffers(size * paths.size());
  platform::AdviseLargePages(buffers.data(), buffers.size());
  std::vector<Source> sources(paths.size());
  for (std::size_t i = 0; i < paths.size(); ++i) {
    sources[i].open =
        platform::OpenExclusiveForReading(paths[i], sources[i].handle).status == platform::OpenStatus::kOk;
  }
  uint64_t read = 0;
  std::size_t left = static_cast<std::size_t>(
      std::count_if(sources.begin(), sources.end(), [](const Source& source) { return source.open; }));
  while (left > 0) {
    for (std::size_t i = 0; i < sources.size(); ++i) {
      Source& source = sources[i];
      if (!source.open) continue;
      int errorCode = 0;
      const std::ptrdiff_t got =
          platform::ReadBytesAt(source.handle, source.position, buffers.data() + i * size, size, errorCode);
      if (got > 0) {
        source.position += static_cast<uint64_t>(got);
        read += static_cast<uint64_t>(got);
        continue;
      }
      platform::FileStamp stamp;
      platform::StampOpenFile(source.handle, stamp);
      platform::CloseFile(source.handle, errorCode);
      source.open = false;
      --left;
    }
  }
  std::printf("sources=%zu bytes=%llu expected=%llu\n", paths.size(), static_cast<unsigned long long>(read),
              static_cast<unsigned long long>(expected));
  return read == expected ? 0 : 1;
}
