#include "platform/path.h"

namespace vintrel::platform {

char PathSeparator() { return '/'; }

bool IsPathSeparator(char c) { return c == '/'; }

std::size_t DriveLength(std::string_view /*path*/) { return 0; }

// NAME_MAX on every file system Linux mounts for logs.
std::size_t MaxNameLength() { return 255; }

}  // namespace vintrel::platform
