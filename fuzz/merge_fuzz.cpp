// The merge over one to eight arbitrary sources, against a plain model: the
// entries that ReadNextEntry finds in each source, taken earliest first (time
// stamp, then sub-second, then source order), each exactly once, behind its
// system name, after the heading. The repeats are then removed within a
// memory limit of a few hundred bytes, so that the lines are parted into
// scratch files, against a plain model of the reduced file, with a weak hash
// now and then so that texts of one hash meet.
#include <algorithm>
#include <clocale>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_set>
#include <vector>

#include "app/phases.h"
#include "dedup/line_scan.h"
#include "fuzz_support.h"
#include "merge/entry.h"
#include "merge/merge.h"
#include "merge/system_name.h"
#include "text/text_file.h"
#include "text/text_helpers.h"

using namespace vintrel;

namespace {

constexpr std::string_view kHeading =
    "Orlavi: Version 2, 3, 1, 0\r\n"
    "\r\n"
    "System Name\tDate\tTime\tDuration\tEvent\tState\t\r\n";

struct ModelEntry {
  EntryTime time;
  SubSecond sub_second = 0;
  std::string line;  // system name, TAB, source line
};

// A source with a UTF-16 byte-order mark is read decoded, as the merge reads it.
std::vector<ModelEntry> EntriesOf(const std::string& path, LogfileNameType layout) {
  SourceCursor cursor;
  OpenFailure failure;
  if (!cursor.file.OpenForReading(path, failure)) fuzz::Fail("open %s failed", path.c_str());
  cursor.file.AdoptByteOrderMark();
  cursor.systemName = GetSystemName(cursor.file.FullPath(), layout);
  std::vector<ModelEntry> entries;
  while (ReadNextEntry(cursor))
    entries.push_back({cursor.entryTime, cursor.subSecond, cursor.systemName + "\t" + std::string(cursor.line)});
  return entries;
}

bool Before(const ModelEntry& a, const ModelEntry& b) {
  const EntryTime& x = a.time;
  const EntryTime& y = b.time;
  return std::tie(x.year, x.month, x.day, x.hour, x.minute, x.second, a.sub_second) <
         std::tie(y.year, y.month, y.day, y.hour, y.minute, y.second, b.sub_second);
}

bool HasText(const std::string& path, std::string_view bytes) {
  const bool utf16 = bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF");
  std::string decoded;
  if (utf16) {
    TextFile file;
    OpenFailure failure;
    if (!file.OpenForReading(path, failure)) fuzz::Fail("open %s failed", path.c_str());
    file.AdoptByteOrderMark();
    for (std::string line; file.ReadLine(line);) decoded += line + "\n";
    bytes = decoded;
  }
  const std::string_view text = bytes.substr(0, bytes.find('\x1A'));
  return std::any_of(text.begin(), text.end(), [](char c) { return !IsSpaceByte(static_cast<unsigned char>(c)); });
}

uint64_t WeakHash(std::string_view text) { return HashText(text) & 0x8000000000000001ull; }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::QuietConsole();
  std::setlocale(LC_ALL, "C.UTF-8");
  AdoptTextLocale();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  fuzz::Input input{data, size};
  const uint8_t setup = input.Byte();
  const LogfileNameType layout =
      (setup & 1) == 0 ? LogfileNameType::kFolderPerSystem : LogfileNameType::kSystemInFileName;
  // Sources are cut from the input at 0x1E; one to eight of them, so that the
  // merge meets counts on both sides of a power of two.
  std::vector<std::string_view> texts = fuzz::SplitAt(input.Rest(), '\x1E');
  if (texts.size() < 2 && !(setup & 0x80)) texts.resize(2);
  if (texts.size() > 8) texts.resize(8);

  // Layout 0 names a system by its folder, any other by the file name.
  static const char* const kNames[] = {"Alpha", "Beta", "Alpha"};
  const std::string folder = fuzz::ScratchFolder() + "merge/";
  std::vector<std::string> sources;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const std::string name = kNames[(i + setup / 2) % 3];
    const std::string path = layout == LogfileNameType::kFolderPerSystem
                                 ? folder + std::to_string(i) + "/" + name + "/20190524.log"
                                 : folder + std::to_string(i) + "/20190524 - " + name + ".log";
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    fuzz::WriteBytes(path, texts[i]);
    sources.push_back(path);
  }

  std::vector<std::vector<ModelEntry>> entries;
  for (const std::string& source : sources) entries.push_back(EntriesOf(source, layout));
  std::string expected(kHeading);
  std::vector<std::size_t> next(sources.size(), 0);
  for (;;) {
    int chosen = -1;
    for (std::size_t i = 0; i < sources.size(); ++i) {
      if (next[i] == entries[i].size()) continue;
      if (chosen < 0 || Before(entries[i][next[i]], entries[chosen][next[chosen]])) chosen = static_cast<int>(i);
    }
    if (chosen < 0) break;
    expected += entries[chosen][next[chosen]++].line + "\r\n";
  }

  const std::string output = folder + "merged.txt";
  std::vector<SourceOutcome> outcomes;
  ScanMemory memory;
  memory.limit = 64 + (setup & 0x70) * 8;
  memory.folder = folder;
  if (setup & 0x08) memory.hash = WeakHash;
  DuplicateScan scan;
  scan.memory = memory;
  // Sized for far fewer lines; the reduced file is written by the scan or
  // after the merge.
  StartDuplicateScan(scan, 16, (setup & 0x04) ? folder : "");
  const bool merged = MergeFiles(layout, sources, output, {}, outcomes, &scan.tap, {}, {}, &scan.groups);
  FinishDuplicateScan(scan);
  if (!merged) fuzz::Fail("MergeFiles failed");
  for (std::size_t i = 0; i < sources.size(); ++i) {
    if (!outcomes[i].readWhole) fuzz::Fail("source %zu not reported as merged", i);
    // Some line holds more than white space exactly when some byte before
    // the end mark does (of the decoded text, for UTF-16).
    const bool has_text = HasText(sources[i], texts[i]);
    if (outcomes[i].textWithoutEntry != (has_text && entries[i].empty())) {
      fuzz::Fail("source %zu: text without entry reported as %d", i, outcomes[i].textWithoutEntry);
    }
    if (fuzz::ReadBytes(sources[i]) != texts[i]) fuzz::Fail("source %zu changed", i);
  }
  const std::string result = fuzz::ReadBytes(output);
  if (result != expected) {
    std::size_t at = 0;
    while (at < result.size() && at < expected.size() && result[at] == expected[at]) ++at;
    const std::size_t from = at == 0 ? 0 : expected.rfind('\n', at - 1) + 1;
    fuzz::Fail("merged file differs at byte %zu: %s, expected %s", at,
               fuzz::Show(std::string_view(result).substr(std::min(from, result.size()), 80)).c_str(),
               fuzz::Show(std::string_view(expected).substr(std::min(from, expected.size()), 80)).c_str());
  }

  if (!SkipDuplicateLines(output, &scan, memory)) fuzz::Fail("SkipDuplicateLines failed");
  std::string reduced_expected;
  std::unordered_set<std::string> seen;
  for (const fuzz::RefLine& line : fuzz::ReferenceLines(expected)) {
    std::string text(TrimView(line.text));
    if (text.empty()) text = " ";
    if (seen.insert(text).second) reduced_expected += text + "\r\n";
  }
  if (fuzz::ReadBytes(output) != reduced_expected) fuzz::Fail("reduced file differs from the model");
  if (fuzz::ReadBytes(folder + "merged.bak") != expected) fuzz::Fail("the backup is not the merged file");
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  return 0;
}
