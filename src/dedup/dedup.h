#pragma once

#include <string>

namespace vintrel {

struct DuplicateScan;

/// Moves the file at `outputPath` to its backup (same folder, extension
/// ".bak") and writes at `outputPath` every distinct trimmed line once, in the
/// order of first occurrence. False, with an error line, when it could not;
/// the backup is never removed.
/// A complete `scan` of the merged file spares finding the repeats again, and
/// its reduced file, when it has one, becomes the output; without one, the
/// scan's work is done here, over the backup.
bool SkipDuplicateLines(const std::string& outputPath, DuplicateScan* scan = nullptr);

/// The backup path of `outputPath`: its last extension replaced by ".bak".
std::string BackupPath(const std::string& outputPath);

}  // namespace vintrel
