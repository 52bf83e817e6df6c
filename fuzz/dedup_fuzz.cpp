// The duplicate removal over arbitrary files: the reduced file holds every
// distinct trimmed line once, in the order of first occurrence, each ending in
// CR LF, and the backup holds the input byte for byte. The file is removed
// alone, or written the way the merge writes it with the scan watching (which
// then writes the reduced file itself, or only finds the repeats).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "app/phases.h"
#include "dedup/dedup.h"
#include "dedup/line_scan.h"
#include "fuzz_support.h"
#include "text/text_file.h"
#include "text/text_helpers.h"

using namespace vintrel;

namespace {

constexpr std::size_t kWriteBuffer = 256 * 1024;
constexpr std::size_t kExpandedSize = 2 * 1024 * 1024;

std::string Expanded(std::string_view bytes) {
  // Lines of about 48 bytes, three quarters of them distinct: short enough
  // for the index to run out of room, long enough to keep the count of lines,
  // and the time a run takes, down.
  constexpr std::size_t kLineSize = 40;
  const std::vector<fuzz::RefLine> lines = fuzz::ReferenceLines(bytes);
  std::size_t round_size = 0;
  for (const fuzz::RefLine& line : lines) round_size += std::max(line.text.size(), kLineSize) + 8;
  const std::size_t rounds = kExpandedSize / std::max<std::size_t>(round_size, 1) + 1;
  std::string expanded;
  for (std::size_t round = 0; round < rounds; ++round) {
    for (const fuzz::RefLine& line : lines) {
      expanded += line.text;
      if (line.text.size() < kLineSize) expanded.append(kLineSize - line.text.size(), '.');
      expanded += std::to_string(round % (rounds * 3 / 4 + 1));
      expanded += line.end.empty() ? "\r\n" : line.end;
    }
  }
  return expanded;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::QuietConsole();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  fuzz::Input input{data, size};
  const uint8_t mode = input.Byte();
  std::string bytes(input.Rest());
  // Now and then a long first line, so that the lines after it are written
  // past the output's first buffer and compared against the file on disk.
  if (mode % 32 == 31) bytes.insert(0, std::string(kWriteBuffer - mode / 32, 'x') + "\r\n");
  // Rarely, the input's lines over and over with a round number behind each:
  // a file of two megabytes whose index must grow after more than one megabyte
  // of output, with the last
  // quarter repeating the first, so that lines entered before a growth must
  // still be found after it.
  // Such a run takes half a second, so at most one in 64 gets it; the first
  // always does, which is the one that replays a saved input.
  static unsigned expansions_due = 0;
  if (mode == 0x5A && !bytes.empty() && expansions_due++ % 64 == 0) bytes = Expanded(bytes);

  const std::string path = fuzz::ScratchFolder() + "merged.txt";
  const std::string backup = fuzz::ScratchFolder() + "merged.bak";
  const unsigned way = (mode / 32u) % 3u;
  DuplicateScan scan;
  if (way == 0) {
    fuzz::WriteBytes(path, bytes);
  } else {
    // Sized for far fewer lines, so that the scan's index grows too.
    StartDuplicateScan(scan, bytes.size() / 8, way == 1 ? fuzz::ScratchFolder() : "");
    TextFile file;
    file.SetBufferSize(16 * 1024);
    OpenFailure failure;
    if (!file.OpenForWriting(path, failure)) fuzz::Fail("cannot write %s", path.c_str());
    file.AttachTap(scan.tap);
    file.WriteText(std::string_view(bytes).substr(0, bytes.size() / 3));
    file.WriteText(std::string_view(bytes).substr(bytes.size() / 3));
    if (!file.Close()) fuzz::Fail("cannot write %s", path.c_str());
    FinishDuplicateScan(scan);
    if (!scan.complete) fuzz::Fail("the scan did not complete");
    bytes = fuzz::ReadBytes(path);  // its LFs are CR LF now
  }
  if (!SkipDuplicateLines(path, way == 0 ? nullptr : &scan)) fuzz::Fail("SkipDuplicateLines failed");

  if (fuzz::ReadBytes(backup) != bytes) fuzz::Fail("the backup is not the input");

  // The model: trimmed lines (a blank one as " "), the first of each text.
  std::string expected;
  std::unordered_set<std::string> seen;
  for (const fuzz::RefLine& line : fuzz::ReferenceLines(bytes)) {
    std::string text(TrimView(line.text));
    if (text.empty()) text = " ";
    if (seen.insert(text).second) expected += text + "\r\n";
  }
  const std::string reduced = fuzz::ReadBytes(path);
  if (reduced != expected) {
    // Name the first line that differs.
    std::size_t at = 0;
    while (at < reduced.size() && at < expected.size() && reduced[at] == expected[at]) ++at;
    const std::size_t line_start = expected.rfind('\n', at == 0 ? 0 : at - 1);
    const std::size_t from = line_start == std::string::npos || at == 0 ? 0 : line_start + 1;
    fuzz::Fail("reduced file differs at byte %zu: %s, expected %s", at,
               fuzz::Show(std::string_view(reduced).substr(std::min(from, reduced.size()), 80)).c_str(),
               fuzz::Show(std::string_view(expected).substr(from, 80)).c_str());
  }
  fuzz::Remove(path);
  fuzz::Remove(backup);
  return 0;
}
