#pragma once

#include <cstddef>
#include <string_view>

namespace vintrel::platform {

/// The separator that paths are built with: "/" here, "\" on Windows.
char PathSeparator();

/// True when byte `c` separates the parts of a path ("/" here; "\" and "/"
/// on Windows).
bool IsPathSeparator(char c);

/// Length of the drive that `path` begins with ("D:" on Windows); 0 where
/// there is none, and always on systems without drives.
std::size_t DriveLength(std::string_view path);

/// Longest name a folder or file may have, in bytes.
std::size_t MaxNameLength();

}  // namespace vintrel::platform
