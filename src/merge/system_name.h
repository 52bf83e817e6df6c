#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vintrel {

/// Name of the system that wrote the log at `path`: with layout 0 the folder
/// that holds the file, with any other layout the text behind the first "-"
/// of the file name (trimmed), or the whole file name when that is empty.
std::string GetSystemName(std::string_view path, int32_t logfileNameType);

}  // namespace vintrel
