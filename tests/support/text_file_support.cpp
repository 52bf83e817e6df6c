#include "support/text_file_support.h"

#include <gtest/gtest.h>

#include <string_view>

namespace vintrel::test {

std::vector<std::string> ReadAllLines(const std::string& path, bool in_buffer, bool marks, std::size_t buffer) {
  TextFile file;
  SetBufferSize(file, buffer);
  OpenFailure failure;
  EXPECT_TRUE(OpenForReading(file, path, failure)) << Describe(failure);
  if (marks) AdoptByteOrderMark(file);
  std::vector<std::string> lines;
  std::string line;
  std::string_view view;
  for (;;) {
    if (in_buffer && ReadLineInBuffer(file, view)) {
      lines.emplace_back(view);
    } else if (ReadLine(file, line)) {
      lines.push_back(line);
    } else {
      break;
    }
  }
  EXPECT_EQ(FileError(file), 0);
  EXPECT_FALSE(ReadLine(file, line));  // the end stays the end
  EXPECT_TRUE(Close(file));
  return lines;
}

void ExpectFailedOpens(const std::vector<FailedOpen>& opens) {
  for (const FailedOpen& open : opens) {
    SCOPED_TRACE(open.path + (open.writing ? " (writing)" : " (reading)"));
    TextFile file;
    OpenFailure failure;
    EXPECT_FALSE(open.writing ? OpenForWriting(file, open.path, failure) : OpenForReading(file, open.path, failure));
    EXPECT_EQ(failure.reason, open.reason);
    EXPECT_EQ(Describe(failure), open.description);
    EXPECT_EQ(failure.path, open.path);
    EXPECT_FALSE(IsOpen(file));
    EXPECT_TRUE(Close(file));
  }
}

}  // namespace vintrel::test
