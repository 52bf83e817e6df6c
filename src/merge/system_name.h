#pragma once

#include <string>
#include <string_view>

namespace vintrel {

/// Where a log's file name leaves the name of the system that wrote it.
enum class LogfileNameType {
  kFolderPerSystem,   // <base>/<system>/<date>.log
  kSystemInFileName,  // <base>/<date> - <system>.log
};

/// The layout that the command line's text names, read as a decimal number
/// the way C's atoi reads one: 0, and text that is no number, are a folder
/// per system; any other number is the system's name in the file name.
LogfileNameType ParseLogfileNameType(std::string_view text);

/// Name of the system that wrote the log at `path`: with a folder per system
/// the folder that holds the file; else the text behind the first "-" of the
/// file name (trimmed), or the whole file name when that is empty.
std::string GetSystemName(std::string_view path, LogfileNameType logfileNameType);

}  // namespace vintrel
