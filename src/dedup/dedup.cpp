#include "dedup/dedup.h"

#include "dedup/line_scan.h"
#include "platform/file.h"
#include "text/console.h"
#include "text/text_file.h"
#include "text/text_helpers.h"

namespace vintrel {

std::string BackupPath(const std::string& outputPath) {
  std::string drive, dir, fname, ext;
  SplitPath(outputPath, drive, dir, fname, ext);
  // Parts too long to split: there is no backup name beside the output.
  if (drive.empty() && dir.empty() && fname.empty() && ext.empty()) return std::string();
  return drive + dir + fname + ".bak";
}

bool SkipDuplicateLines(const std::string& outputPath, DuplicateScan* scan) {
  WriteOutLine("-> Skip duplicate lines...");
  const std::string backupPath = BackupPath(outputPath);
  int renameError = 0;
  // Renaming a file onto itself "succeeds" on POSIX, and the output would
  // then be emptied: a backup path naming the output is refused first.
  if (backupPath.empty() || backupPath == outputPath || platform::SameFile(outputPath, backupPath) ||
      !platform::RenameReplacing(outputPath, backupPath, renameError)) {
    WriteErrLine("Renaming file failed!");
    return false;
  }

  const bool scanned = scan != nullptr && scan->complete && platform::FileSizeAt(backupPath) == scan->bytes;
  if (scanned && IsOpen(scan->reduced)) {
    int nameError = 0;
    if (NameFile(scan->reduced, outputPath, nameError)) {
      WriteOutLine("  -> Read file...");
      WriteOutLine("  -> Write file...");
      if (!Close(scan->reduced)) {
        WriteIoErrorLine("writing", outputPath, scan->reduced);
        return false;
      }
      return true;
    }
  }
  // Its room may be needed for writing the output here.
  if (scan != nullptr) Close(scan->reduced);

  // The reduced file may be read by whoever may read the merged one.
  platform::FileAccess access;
  platform::NarrowAccess(access, backupPath);
  TextFile backup;
  TextFile output;
  const auto open_both = [&] {
    OpenFailure backup_failure;
    if (!OpenForReading(backup, backupPath, backup_failure)) {
      WriteOpenFailureLine(backup_failure);
      return false;
    }
    OpenFailure output_failure;
    if (!OpenForWriting(output, outputPath, output_failure, access)) {
      WriteOpenFailureLine(output_failure);
      Close(backup);
      return false;
    }
    return true;
  };
  if (!open_both()) return false;

  WriteOutLine("  -> Read file...");
  bool ok = true;
  bool read_failed = false;
  // The scan made during the merge holds for the file only if nothing changed
  // it since; a file that turns out to differ is scanned again, here.
  bool written = false;
  if (scanned && CurrentSize(backup) == scan->bytes) {
    written = WriteUnrepeatedLines(backup, output, *scan);
    if (!written) {
      Close(backup);
      Close(output);
      if (!open_both()) return false;
    }
  }
  if (!written) {
    switch (WriteDistinctLines(backup, output)) {
      case DistinctLinesEnd::kDone:
      case DistinctLinesEnd::kWriteFailed:  // reported on closing
        break;
      case DistinctLinesEnd::kReadFailed: read_failed = true; break;
      case DistinctLinesEnd::kTooLarge:
        WriteIoErrorLine("writing", outputPath, "file too large");
        ok = false;
        break;
    }
  }
  if (read_failed || FileError(backup) != 0) {
    WriteIoErrorLine("reading", backupPath, backup);
    ok = false;
  }
  Close(backup);
  WriteOutLine("  -> Write file...");
  if (!Close(output) && ok) {
    WriteIoErrorLine("writing", outputPath, output);
    ok = false;
  }
  return ok;
}

}  // namespace vintrel
