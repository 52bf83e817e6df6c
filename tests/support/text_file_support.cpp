#include "support/text_file_support.h"

#include <gtest/gtest.h>

#include "app/report.h"

namespace vintrel::test {

namespace {

void OpenToRead(TextFile& file, const std::string& path, bool marks, std::size_t buffer) {
  file.SetBufferSize(buffer);
  OpenFailure failure;
  EXPECT_TRUE(file.OpenForReading(path, failure)) << Describe(failure);
  if (marks) file.AdoptByteOrderMark();
}

// The lines handed out as views, which must last until the next call.
std::vector<std::string> NextLines(const std::string& path, bool marks, std::size_t buffer) {
  TextFile file;
  OpenToRead(file, path, marks, buffer);
  std::vector<std::string> lines;
  std::string_view line;
  while (file.NextLine(line)) lines.emplace_back(line);
  EXPECT_EQ(file.Error(), 0);
  EXPECT_FALSE(file.NextLine(line));
  EXPECT_TRUE(file.Close());
  return lines;
}

}  // namespace

std::vector<std::string> ReadAllLines(const std::string& path, bool marks, std::size_t buffer) {
  TextFile file;
  OpenToRead(file, path, marks, buffer);
  std::vector<std::string> lines;
  std::string line;
  while (file.ReadLine(line)) lines.push_back(line);
  EXPECT_EQ(file.Error(), 0);
  EXPECT_FALSE(file.ReadLine(line));  // the end stays the end
  EXPECT_TRUE(file.Close());
  // Lines as views give the same, whatever the buffer: a tiny one grows
  // for every longer line.
  EXPECT_EQ(NextLines(path, marks, buffer), lines) << "as views";
  EXPECT_EQ(NextLines(path, marks, 5), lines) << "as views from a tiny buffer";
  return lines;
}

void ExpectFailedOpens(const std::vector<FailedOpen>& opens) {
  for (const FailedOpen& open : opens) {
    SCOPED_TRACE(open.path + (open.writing ? " (writing)" : " (reading)"));
    TextFile file;
    OpenFailure failure;
    EXPECT_FALSE(open.writing ? file.OpenForWriting(open.path, failure) : file.OpenForReading(open.path, failure));
    EXPECT_EQ(failure.reason, open.reason);
    EXPECT_EQ(Describe(failure), open.description);
    EXPECT_EQ(failure.path, open.path);
    EXPECT_FALSE(file.IsOpen());
    EXPECT_TRUE(file.Close());
  }
}

}  // namespace vintrel::test
