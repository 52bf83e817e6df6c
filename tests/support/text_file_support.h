#pragma once

// Text files read whole through TextFile, and opens that must fail.

#include <cstddef>
#include <string>
#include <vector>

#include "text/text_file.h"

namespace vintrel::test {

/// The lines of `path` read through TextFile; the end must stay the end and
/// the file close without error. `marks`: a byte-order mark is read as one.
/// `buffer`: the buffer size asked for.
std::vector<std::string> ReadAllLines(const std::string& path, bool marks = false, std::size_t buffer = 0);

/// An open that must fail, and how.
struct FailedOpen {
  std::string path;
  bool writing;
  platform::OpenStatus reason;
  std::string description;
};

/// Tries each open and expects its failure, with the path as given and the
/// file left closed.
void ExpectFailedOpens(const std::vector<FailedOpen>& opens);

}  // namespace vintrel::test
