#pragma once

#include <string>
#include <vector>

#include "dedup/line_scan.h"
#include "text/file_failure.h"
#include "text/text_file.h"

namespace vintrel {

/// The rewrite of a merged file so that every trimmed line stands in it once,
/// in the order of first occurrence, with the merged file kept as the backup.
/// In steps, so that each can be told as it comes; a step after a failed one
/// is not taken. The backup is never removed.
class DuplicateRemoval {
 public:
  /// For the merged file at `outputPath`. A complete `scan` of it spares
  /// finding the repeats again, and its reduced file, when it has one,
  /// becomes the output; without one, the scan's work is done here, within
  /// `memory`.
  DuplicateRemoval(std::string outputPath, DuplicateScan* scan, ScanMemory memory = {});

  /// Moves the merged file to its backup (same folder, extension ".bak").
  /// False when it cannot be moved, or the backup name is the output's.
  bool BackUp();

  /// Names the scan's reduced file as the output, or else opens the backup
  /// and the output for the rewrite. False when a file cannot be opened; it
  /// is appended to `failures`.
  bool Open(std::vector<FileFailure>& failures);

  /// Writes the reduced file (nothing is left to do when the scan wrote it).
  /// Each read or write failure is appended to `failures`. False only when
  /// the files could not be opened again for a second try (appended too).
  bool Write(std::vector<FileFailure>& failures);

  /// Closes the files. False when any step failed; a failure to write the
  /// output's last bytes is appended unless an earlier one was.
  bool Finish(std::vector<FileFailure>& failures);

 private:
  bool OpenBoth(std::vector<FileFailure>& failures);

  std::string outputPath_;
  std::string backupPath_;
  DuplicateScan* scan_;
  ScanMemory memory_;
  bool scanned_ = false;  // the scan saw the backup as it stands
  bool named_ = false;    // the scan's reduced file is the output
  bool failed_ = false;   // a failure was appended since Open
  TextFile backup_;
  TextFile output_;
};

/// The backup path of `outputPath`: its last extension replaced by ".bak".
std::string BackupPath(const std::string& outputPath);

}  // namespace vintrel
