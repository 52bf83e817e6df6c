#include "merge/merge.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <thread>

#include "merge/merge_tree.h"
#include "platform/compiler.h"
#include "platform/memory.h"
#include "text/line_groups.h"
#include "text/text_helpers.h"

namespace vintrel {

namespace {

// Up to a few hundred sources share 8 MiB: what a read brings in is merged
// while it is still in the caches. More get 8 KiB each, up to 40 MiB in all,
// which reads a small log in a few calls; past 10,000 each keeps the least.
constexpr std::size_t kCachedBudget = 8 << 20;
constexpr std::size_t kFewCallsBuffer = 8 << 10;
constexpr std::size_t kFewCallsBudget = 40 << 20;
// Fewer bytes a read would cost more in calls than it saves in memory; more
// would not read faster.
constexpr std::size_t kMinSourceBuffer = 4 << 10;
constexpr std::size_t kMaxSourceBuffer = 256 << 10;

// Whether two lines of equal trimmed text, each behind its system's name,
// are sure to carry the same time stamp: so when every name is a text of its
// own between the line's start and the first TAB, untouched by trimming and
// by the line ends. A merged file read again holds names of any kind. The
// marked lines then hold no end mark either: the lines themselves never do.
bool NamesKeepGroups(const std::vector<SourceCursor>& cursors) {
  for (const SourceCursor& cursor : cursors) {
    if (cursor.namedLines) return false;
    const std::string& name = cursor.systemName;
    if (!cursor.file.IsOpen()) continue;
    if (name.empty() || IsSpaceByte(static_cast<unsigned char>(name.front()))) return false;
    if (name.find_first_of(std::string_view("\t\n\r\x1A", 4)) != std::string::npos) return false;
  }
  return true;
}

// What reading a source to its end found; once a source, kept out of the
// merge loop.
VINTREL_NOINLINE SourceOutcome OutcomeOf(const SourceCursor& cursor) {
  SourceOutcome outcome;
  outcome.readWhole = true;
  outcome.textWithoutEntry = cursor.sawText && !cursor.sawEntry;
  outcome.endStamp = cursor.endStamp;
  outcome.textAfterEntry = cursor.textAfterEntry;
  outcome.unreadStamps = cursor.unreadStamps;
  outcome.firstUnreadStamp = cursor.firstUnreadStamp;
  return outcome;
}

FileFailure IoFailure(FileFailure::Kind kind, const std::string& path, const TextFile& file) {
  FileFailure failure;
  failure.kind = kind;
  failure.path = path;
  failure.errorCode = file.Error();
  return failure;
}

}  // namespace

// Buffers share a budget: with hundreds of sources, full-size ones would cost
// memory and push each other out of the caches. In whole pages: each read
// fills pages no other source's reads touch.
std::size_t SourceBufferSize(std::size_t sources) {
  if (sources == 0) return kMaxSourceBuffer;
  return std::clamp<std::size_t>(
             std::max(kCachedBudget / sources, std::min(kFewCallsBuffer, kFewCallsBudget / sources)), kMinSourceBuffer,
             kMaxSourceBuffer) /
         kMinSourceBuffer * kMinSourceBuffer;
}

void FileMerge::ExpectDay(std::string_view filterDate) {
  dayKnown_ = ReadFilterDate(filterDate, expectedDay_);
  clockChanges_ = dayKnown_ ? ClockChangesAround(expectedDay_) : std::vector<RepeatedSpan>();
}

MergeOpening FileMerge::Open(LogfileNameType logfileNameType, const std::vector<std::string>& sourceList,
                             const std::string& outputPath, const platform::FileAccess& access, ByteTap* tap,
                             std::vector<FileFailure>& failures, const std::vector<EarlierResult>& earlier,
                             LineGroups* groups) {
  groups_ = groups;
  paths_ = sourceList;
  sourceCount_ = sourceList.size();
  outputPath_ = outputPath;
  cursors_ = std::vector<SourceCursor>(sourceList.size() + earlier.size());
  if (sourceList.empty()) return MergeOpening::kNoSources;
  for (SourceCursor& cursor : cursors_) {
    cursor.expectedDay = dayKnown_ ? &expectedDay_ : nullptr;
    cursor.clockChanges = clockChanges_.empty() ? nullptr : &clockChanges_;
  }
  // Their entries may exist nowhere else: without them there is no merge.
  bool outputReadAlong = false;
  for (std::size_t i = 0; i < earlier.size(); ++i) {
    SourceCursor& cursor = cursors_[sourceList.size() + i];
    paths_.push_back(earlier[i].path);
    OpenFailure failure;
    if (!cursor.file.OpenForReading(earlier[i].path, failure)) {
      failures.push_back(std::move(failure));
      return MergeOpening::kEarlierFailed;
    }
    cursor.namedLines = true;
    cursor.carried = true;
    cursor.carriedAfterOther = earlier[i].afterOther;
    carrying_ = true;
    if (earlier[i].path == outputPath) outputReadAlong = true;
  }

  const std::size_t bufferSize = SourceBufferSize(sourceList.size());
  bufferSize_ = bufferSize;
  // One block for all: its pages come in large pages where the system can,
  // each faulted in once, where thousands of small buffers would fault in
  // page by page.
  sourceBuffers_ = platform::ZeroedBlock(bufferSize * sourceList.size());
  platform::AdviseLargePages(sourceBuffers_.data(), sourceBuffers_.size());
  // The merged file is made only once a source is open: a run that reads
  // nothing changes nothing. It is made right after that first source, so
  // that sources beyond the open-file limit leave it room.
  std::size_t next = 0;
  while (next < sourceList.size() && !output_.IsOpen()) {
    OpenFailure failure;
    if (!OpenSource(next++, logfileNameType, failure)) {
      failures.push_back(std::move(failure));
      continue;
    }
    // The output is replaced only at the end; what would keep it from that
    // is told now, before the long part. An output read along is this run's
    // own to replace.
    const platform::OpenResult replaceable =
        outputReadAlong ? platform::OpenResult{} : platform::CheckReplaceable(outputPath);
    if (replaceable.status != platform::OpenStatus::kOk) {
      failures.push_back(FileFailure{FileFailure::Kind::kOpen, outputPath, replaceable.status, replaceable.errorCode});
      return MergeOpening::kOutputFailed;
    }
    OpenFailure outputFailure;
    if (!output_.OpenNewForWriting(std::string(FolderOf(outputPath)), kMergedFileTempName, outputPath, outputFailure,
                                   access)) {
      failures.push_back(std::move(outputFailure));
      return MergeOpening::kOutputFailed;
    }
    if (tap != nullptr) output_.AttachTap(*tap);
    // Any later line may repeat a line of the heading.
    if (groups_ != nullptr) {
      groups_->Open();
      std::size_t lineStart = 0;
      for (std::size_t at = 0; at < kMergedHeading.size(); ++at) {
        if (kMergedHeading[at] != '\n') continue;
        groups_->Add(LineGroups::kKept, at + 1 - lineStart);
        lineStart = at + 1;
      }
    }
    output_.WriteText(kMergedHeading);
  }
  OpenRest(next, logfileNameType, failures);
  return output_.IsOpen() ? MergeOpening::kOpen : MergeOpening::kNoSourceOpened;
}

bool FileMerge::OpenSource(std::size_t index, LogfileNameType logfileNameType, OpenFailure& failure) {
  SourceCursor& cursor = cursors_[index];
  cursor.file.LendBuffer(std::span(sourceBuffers_.data() + index * bufferSize_, bufferSize_));
  if (!cursor.file.OpenForReading(paths_[index], failure)) return false;
  cursor.file.AdoptByteOrderMark();
  cursor.systemName = GetSystemName(cursor.file.FullPath(), logfileNameType);
  return true;
}

// Opening a file is a few calls that wait on the system: thousands of them
// take long enough to be shared with the other processor, idle until the
// merge begins. Each source is opened by one thread and touches nothing of
// another's; the failures are told in the order of the list all the same.
void FileMerge::OpenRest(std::size_t from, LogfileNameType logfileNameType, std::vector<FileFailure>& failures) {
  constexpr std::size_t kSharedFrom = 256;
  const std::size_t count = sourceCount_ - std::min(from, sourceCount_);
  std::vector<std::optional<OpenFailure>> failed(count);
  const auto openRange = [&](std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) {
      OpenFailure failure;
      if (!OpenSource(from + i, logfileNameType, failure)) failed[i] = std::move(failure);
    }
  };
  if (count < kSharedFrom) {
    openRange(0, count);
  } else {
    const std::size_t half = count / 2;
    std::exception_ptr helperFailed;
    std::thread helper([&] {
      try {
        openRange(half, count);
      } catch (...) {
        helperFailed = std::current_exception();
      }
    });
    try {
      openRange(0, half);
    } catch (...) {
      helper.join();
      throw;
    }
    helper.join();
    if (helperFailed) std::rethrow_exception(helperFailed);
  }
  for (std::optional<OpenFailure>& failure : failed) {
    if (failure) failures.push_back(std::move(*failure));
  }
}

// A source counts as merged once it has been read to its end without error.
VINTREL_NOINLINE void FileMerge::Ended(std::size_t index, bool wasOpen, Report& report) {
  SourceCursor& cursor = cursors_[index];
  if (!wasOpen) return;
  if (cursor.file.Error() != 0) {
    report.failures.push_back(IoFailure(FileFailure::Kind::kRead, paths_[index], cursor.file));
    report.readFailed = true;
  } else if (index < report.outcomes.size()) {
    report.outcomes[index] = OutcomeOf(cursor);
  }
}

// An earlier result's lines are read and checked only in a rerun's loop.
template <bool kCarrying>
VINTREL_ALWAYS_INLINE void FileMerge::Advance(std::size_t index, Report& report) {
  SourceCursor& cursor = cursors_[index];
  const bool wasOpen = cursor.file.IsOpen();
  if constexpr (kCarrying) {
    if (cursor.carried ? ReadNextCarriedEntry(cursor) : ReadNextEntry(cursor)) return;
  } else {
    if (ReadNextEntry(cursor)) return;
  }
  Ended(index, wasOpen, report);
}

// The loop of every line, on a function of its own: kept small, it keeps
// what it calls inlined.
template <bool kCarrying, bool kMany>
VINTREL_NOINLINE void FileMerge::MergeAll(MergeTree& tree, CarriedLines& carried, Report& report) {
  // A system name comes from a file name, which may hold an LF; the lines
  // themselves never do.
  const bool namesHoldLf = std::any_of(cursors_.begin(), cursors_.end(), [](const SourceCursor& cursor) {
    return cursor.systemName.find('\n') != std::string::npos;
  });
  // Lines of equal text carry equal time stamps, so while the stamps never
  // go back, a line can only repeat one of its stamp's run.
  LineGroups* const groups = groups_;
  MergeTree::Key lastStamp = 0;
  bool first = true;
  // The winner is kept here from one replay to the next: read back from the
  // tree, the key would wait for the two halves just stored there.
  int index = -1;
  if (!MergeTreeWinner(tree, index)) return;
  MergeTree::Key winner = tree.winner;
  // Writing stops at the first write error: the rest could only be lost too.
  while (output_.Error() == 0 && KeyHoldsEntry(winner)) {
    index = static_cast<int>(KeyIndex(winner));
    SourceCursor& cursor = cursors_[static_cast<std::size_t>(index)];
    if constexpr (kMany) {
      // The next winner is most often the earliest of those this one beat:
      // its line and cursor are loaded while this line is written.
      const uint32_t next = MergeTreeRunnerUp(tree, cursors_.size(), static_cast<uint32_t>(index));
      // (An ended cursor's line is null.)
      PrefetchLines(lineData_[next], 2);
      PrefetchLines(&cursors_[next], kHotCursorBytes / 64);
    }
    if constexpr (kCarrying) {
      if (cursor.carried && !carried.Carry(static_cast<std::size_t>(index) - sourceCount_, KeyStamp(winner),
                                           cursor.line, cursor.carriedAfterOther)) {
        Advance<kCarrying>(static_cast<std::size_t>(index), report);
        winner = ReplayMergeTree(tree, cursors_, static_cast<uint32_t>(index));
        continue;
      }
    }
    if (groups != nullptr) {
      // The time and the sub-second number, without the cursor's index.
      const MergeTree::Key stamp = KeyStamp(winner);
      if (!first && stamp < lastStamp) groups->Break();
      // The bytes WriteLine writes below: the name and a TAB, the line, CR LF.
      const std::size_t bytes = (cursor.namedLines ? 0 : cursor.systemName.size() + 1) + cursor.line.size() + 2;
      groups->Add(first || stamp != lastStamp ? LineGroups::kNewGroup : LineGroups::kSameGroup, bytes);
      lastStamp = stamp;
      first = false;
    }
    if (cursor.namedLines) {
      output_.WriteLine(cursor.line);
    } else if (namesHoldLf) {
      output_.WriteText(cursor.systemName);
      output_.WriteText("\t");
      output_.WriteLine(cursor.line);
    } else {
      output_.WriteLine(cursor.systemName, cursor.line);
    }
    Advance<kCarrying>(static_cast<std::size_t>(index), report);
    if constexpr (kMany) lineData_[static_cast<std::size_t>(index)] = cursor.line.data();
    winner = ReplayMergeTree(tree, cursors_, static_cast<uint32_t>(index));
  }
}

bool FileMerge::Run(std::vector<SourceOutcome>& outcomes, std::vector<FileFailure>& failures) {
  outcomes.assign(sourceCount_, SourceOutcome{});
  Report report{outcomes, failures};
  for (std::size_t i = 0; i < sourceCount_; ++i) Advance<false>(i, report);
  // Which lines of the earlier results the sources hold, before they are read.
  CarriedLines carried;
  for (std::size_t i = sourceCount_; i < cursors_.size(); ++i) {
    if (cursors_[i].carriedAfterOther) carried.CompareResults();
    if (!carried.Learn(i - sourceCount_, cursors_[i].file, std::span(cursors_).first(sourceCount_), bufferSize_)) {
      failures.push_back(IoFailure(FileFailure::Kind::kRead, paths_[i], cursors_[i].file));
      report.readFailed = true;
    }
    Advance<true>(i, report);
  }

  MergeTree tree;
  BuildMergeTree(tree, cursors_);
  LineGroups* const groups = groups_;
  if (groups != nullptr && !NamesKeepGroups(cursors_)) groups->Break();
  lineData_.resize(cursors_.size());
  for (std::size_t i = 0; i < cursors_.size(); ++i) lineData_[i] = cursors_[i].line.data();
  if (carrying_) {
    MergeAll<true, false>(tree, carried, report);
  } else if (cursors_.size() > kFewSources) {
    MergeAll<false, true>(tree, carried, report);
  } else {
    MergeAll<false, false>(tree, carried, report);
  }
  const bool readFailed = report.readFailed;

  if (groups != nullptr) groups->Break();
  // Closed first: an earlier result read along may be the file the merged
  // one replaces.
  for (SourceCursor& cursor : cursors_) cursor.file.Close();
  bool ok = !readFailed;
  if (ok) {
    // It replaces what stood at the output; where that is an earlier result,
    // whose entries it now holds, it is on the disk before.
    OpenFailure placeFailure;
    if (!output_.Place(outputPath_, carrying_, placeFailure)) {
      failures.push_back(output_.Error() != 0 ? IoFailure(FileFailure::Kind::kWrite, outputPath_, output_)
                                              : std::move(placeFailure));
      ok = false;
    }
  }
  // A merged file not put in place is gone with the close.
  if (!output_.Close() && ok) {
    failures.push_back(IoFailure(FileFailure::Kind::kWrite, outputPath_, output_));
    ok = false;
  }
  if (!ok) outcomes.assign(sourceCount_, SourceOutcome{});
  return ok;
}

}  // namespace vintrel
