#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "merge/entry.h"
#include "merge/system_name.h"
#include "platform/file.h"
#include "text/file_failure.h"
#include "text/text_file.h"

namespace vintrel {

struct ByteTap;

/// What the merge made of one source.
struct SourceOutcome {
  bool readWhole = false;         // opened and read to its end without error
  bool textWithoutEntry = false;  // it had text, but not one entry: none of it is merged
  platform::FileStamp endStamp;   // the file as its reading ended
};

/// How opening the files of a merge ended.
enum class MergeOpening {
  kOpen,
  kNoSources,       // the list is empty
  kNoSourceOpened,  // every source failed to open
  kOutputFailed,    // the merged file could not be created
};

/// One merge of a day's sources into the merged file, in two steps, so that
/// the sources that cannot be opened are told before the long part begins.
class FileMerge {
 public:
  /// Opens every source of `sourceList` and, once the first one is open,
  /// creates the merged file at `outputPath` with no more than `access` and
  /// writes its heading; `tap`, when given, is fed every byte of it. Each
  /// file that cannot be opened is appended to `failures`, in the order
  /// tried. An existing output is left untouched unless a source opened.
  MergeOpening Open(LogfileNameType logfileNameType, const std::vector<std::string>& sourceList,
                    const std::string& outputPath, const platform::FileAccess& access, ByteTap* tap,
                    std::vector<FileFailure>& failures);

  /// Writes every entry of every open source in time order, each behind its
  /// system name, and closes every file. Read and write errors are appended
  /// to `failures`; false when one lost entries. `outcomes` receives one per
  /// source of the list.
  bool Run(std::vector<SourceOutcome>& outcomes, std::vector<FileFailure>& failures);

 private:
  std::vector<SourceCursor> cursors_;
  const std::vector<std::string>* sourceList_ = nullptr;
  std::string outputPath_;
  TextFile output_;
};

}  // namespace vintrel
