#pragma once

#include <string>

namespace vintrel {

/// Moves the file at `outputPath` to its backup (same folder, extension
/// ".bak") and writes at `outputPath` every distinct trimmed line once, in the
/// order of first occurrence. False, with an error line, when it could not;
/// the backup is never removed.
bool SkipDuplicateLines(const std::string& outputPath);

/// The backup path of `outputPath`: its last extension replaced by ".bak".
std::string BackupPath(const std::string& outputPath);

}  // namespace vintrel
