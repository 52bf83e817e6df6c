#include "dedup/dedup.h"

#include <utility>

#include "dedup/line_scan.h"
#include "platform/file.h"
#include "text/text_helpers.h"

namespace vintrel {

namespace {

FileFailure Failure(FileFailure::Kind kind, const std::string& path, int errorCode) {
  FileFailure failure;
  failure.kind = kind;
  failure.path = path;
  failure.errorCode = errorCode;
  return failure;
}

}  // namespace

std::string BackupPath(const std::string& outputPath) {
  std::string drive, dir, fname, ext;
  SplitPath(outputPath, drive, dir, fname, ext);
  // Parts too long to split: there is no backup name beside the output.
  if (drive.empty() && dir.empty() && fname.empty() && ext.empty()) return std::string();
  return drive + dir + fname + ".bak";
}

DuplicateRemoval::DuplicateRemoval(std::string outputPath, DuplicateScan* scan, ScanMemory memory)
    : outputPath_(std::move(outputPath)),
      backupPath_(BackupPath(outputPath_)),
      scan_(scan),
      memory_(std::move(memory)) {}

bool DuplicateRemoval::BackUp() {
  // RenameReplacing refuses to move a file onto another name of itself, which
  // the system would take as done; the output would then be emptied.
  if (backupPath_.empty() || backupPath_ == outputPath_ || !platform::RenameReplacing(outputPath_, backupPath_)) {
    return false;
  }
  scanned_ = scan_ != nullptr && scan_->complete && platform::FileSizeAt(backupPath_) == scan_->bytes;
  return true;
}

bool DuplicateRemoval::Open(std::vector<FileFailure>& failures) {
  if (scanned_ && scan_->reduced.IsOpen()) {
    OpenFailure ignored;
    if (scan_->reduced.Place(outputPath_, false, ignored)) {
      named_ = true;
      return true;
    }
  }
  // Its room may be needed for writing the output here.
  if (scan_ != nullptr) scan_->reduced.Close();
  return OpenBoth(failures);
}

bool DuplicateRemoval::OpenBoth(std::vector<FileFailure>& failures) {
  OpenFailure backupFailure;
  if (!backup_.OpenForReading(backupPath_, backupFailure)) {
    failures.push_back(std::move(backupFailure));
    return false;
  }
  // The reduced file may be read by whoever may read the merged one.
  platform::FileAccess access;
  platform::NarrowAccess(access, backupPath_);
  // A new file, put in place once whole: nothing at the output's name is
  // written through.
  OpenFailure outputFailure;
  if (!output_.OpenNewForWriting(std::string(FolderOf(outputPath_)), kReducedFileTempName, outputPath_, outputFailure,
                                 access)) {
    failures.push_back(std::move(outputFailure));
    backup_.Close();
    return false;
  }
  return true;
}

bool DuplicateRemoval::Write(std::vector<FileFailure>& failures) {
  if (named_) return true;
  // The scan made during the merge holds for the file only if nothing changed
  // it since; a file that turns out to differ is scanned again, here.
  if (scanned_ && backup_.CurrentSize() == scan_->bytes) {
    if (WriteUnrepeatedLines(backup_, output_, *scan_)) return true;
    backup_.Close();
    output_.Close();
    if (!OpenBoth(failures)) return false;
  }
  bool readFailed = false;
  int scratchError = 0;
  switch (WriteDistinctLines(backup_, output_, memory_, &scratchError)) {
    case DistinctLinesEnd::kDone:
    case DistinctLinesEnd::kWriteFailed:  // told on closing
      break;
    case DistinctLinesEnd::kReadFailed: readFailed = true; break;
    case DistinctLinesEnd::kScratchFailed:
      // The scratch files hold a part of the reduced file's making.
      failures.push_back(Failure(FileFailure::Kind::kWrite, outputPath_, scratchError));
      failed_ = true;
      break;
    case DistinctLinesEnd::kTooLarge:
      failures.push_back(Failure(FileFailure::Kind::kTooLarge, outputPath_, 0));
      failed_ = true;
      break;
  }
  if (readFailed || backup_.Error() != 0) {
    failures.push_back(Failure(FileFailure::Kind::kRead, backupPath_, backup_.Error()));
    failed_ = true;
  }
  return true;
}

bool DuplicateRemoval::Finish(std::vector<FileFailure>& failures) {
  TextFile& output = named_ ? scan_->reduced : output_;
  backup_.Close();
  if (!named_ && !failed_) {
    OpenFailure placeFailure;
    if (!output_.Place(outputPath_, false, placeFailure)) {
      failures.push_back(output_.Error() != 0 ? Failure(FileFailure::Kind::kWrite, outputPath_, output_.Error())
                                              : std::move(placeFailure));
      failed_ = true;
    }
  }
  // A file that already failed is told once.
  if (!output.Close() && !failed_) {
    failures.push_back(Failure(FileFailure::Kind::kWrite, outputPath_, output.Error()));
    failed_ = true;
  }
  return !failed_;
}

}  // namespace vintrel
