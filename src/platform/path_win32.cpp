#include "platform/path.h"

namespace vintrel::platform {

char PathSeparator() { return '\\'; }

bool IsPathSeparator(char c) { return c == '\\' || c == '/'; }

std::size_t DriveLength(std::string_view path) { return path.size() >= 2 && path[1] == ':' ? 2 : 0; }

// A name holds up to 255 UTF-16 units; in UTF-8 that is up to three bytes each.
std::size_t MaxNameLength() { return 255 * 3; }

}  // namespace vintrel::platform
