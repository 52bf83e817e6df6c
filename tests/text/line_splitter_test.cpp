#include "text/line_splitter.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/test_support.h"
#include "text/text_file.h"

namespace vintrel {
namespace {

struct Line {
  std::string text;
  uint64_t start = 0;
  bool operator==(const Line&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Line& line) {
  return out << testing::PrintToString(line.text) << "@" << line.start;
}

// The lines of `bytes` handed to the splitter in pieces of `piece` bytes
// (the last one shorter).
std::vector<Line> SplitInPieces(const std::string& bytes, std::size_t piece) {
  LineSplitter splitter;
  std::vector<Line> lines;
  const auto keep = [&](std::string_view text, uint64_t start) {
    lines.push_back({std::string(text), start});
    return true;
  };
  for (std::size_t at = 0; at < bytes.size(); at += piece) {
    const std::string part = bytes.substr(at, piece);  // nothing may be read past it
    EXPECT_TRUE(SplitLines(splitter, part.data(), part.size(), keep));
  }
  EXPECT_TRUE(FinishLines(splitter, keep));
  return lines;
}

std::vector<std::string> ReadLines(const std::string& path) {
  TextFile file;
  OpenFailure failure;
  EXPECT_TRUE(file.OpenForReading(path, failure)) << failure.path;
  std::vector<std::string> lines;
  std::string line;
  while (file.ReadLine(line)) lines.push_back(line);
  return lines;
}

// Every piece size, so that each line end, CR LF pair and end mark falls on a
// piece's edge somewhere; and ReadLine over the same bytes, which must split
// them alike.
TEST(LineSplitterTest, SplitsAsReadLineDoesWhereverThePiecesEnd) {
  struct Row {
    std::string bytes;
    std::vector<Line> lines;
  };
  const std::vector<Row> rows = {
      {"", {}},
      {"\n", {{"", 0}}},
      {"a\r\n\r\nb", {{"a", 0}, {"", 3}, {"b", 5}}},
      {"a\nbc\n", {{"a", 0}, {"bc", 2}}},
      {"a\rb\r\n", {{"a\rb", 0}}},
      {"a\r\r\n", {{"a\r", 0}}},
      {"a\r", {{"a\r", 0}}},  // no LF after it: the CR is text
      {"x\n\r", {{"x", 0}, {"\r", 2}}},
      {"a\x1A\nb", {{"a", 0}}},
      {"\x1A"
       "a\n",
       {}},
      {"ab\ncd\r\x1A\n", {{"ab", 0}, {"cd\r", 3}}},
      {"long line\r\nnext\x1A"
       "after\nthe\nmark\x1A",
       {{"long line", 0}, {"next", 11}}},
      {std::string("a\0b\n\0\nc", 7), {{std::string("a\0b", 3), 0}, {std::string("\0", 1), 4}, {"c", 6}}},
  };
  test::TempDir dir;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Row& row = rows[i];
    for (std::size_t piece = 1; piece <= row.bytes.size() + 1; ++piece) {
      EXPECT_EQ(SplitInPieces(row.bytes, piece), row.lines) << "row " << i << ", pieces of " << piece;
    }
    const std::string path = dir.Path(std::to_string(i) + ".log");
    test::WriteFile(path, row.bytes);
    std::vector<std::string> texts;
    for (const Line& line : row.lines) texts.push_back(line.text);
    EXPECT_EQ(ReadLines(path), texts) << "row " << i;
  }
}

// Lines whose lengths a writer tells, then lines it does not: an end mark
// among the latter ends the text, wherever the pieces end.
TEST(LineSplitterTest, SearchesForTheEndMarkFromTheFirstLineNotTold) {
  struct Row {
    std::string bytes;
    std::vector<std::size_t> told;  // one a line asked, then 0
    std::vector<Line> lines;
    uint64_t position;  // where the text ends
  };
  const std::vector<Row> rows = {
      {"one\r\ntwo\nthree\x1A"
       "four\nfive\n",
       {5, 4},
       {{"one", 0}, {"two", 5}, {"three", 9}},
       14},
      {"one\r\ntwo\n\x1A"
       "after\n",
       {5, 4},
       {{"one", 0}, {"two", 5}},
       9},
      {"one\ntwo\n", {4, 4}, {{"one", 0}, {"two", 4}}, 8},
      // A told end that is no LF has the line's end searched for, and the mark.
      {"one\ntwo\x1A\n", {3}, {{"one", 0}, {"two", 4}}, 7},
      {"\x1A"
       "one\n",
       {},
       {},
       0},
  };
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Row& row = rows[i];
    for (std::size_t piece = 1; piece <= row.bytes.size() + 1; ++piece) {
      LineSplitter splitter;
      std::vector<Line> lines;
      std::size_t asked = 0;
      const auto lineBytes = [&] { return asked < row.told.size() ? row.told[asked++] : std::size_t{0}; };
      const auto keep = [&](std::string_view text, uint64_t start) {
        lines.push_back({std::string(text), start});
        return true;
      };
      for (std::size_t at = 0; at < row.bytes.size(); at += piece) {
        const std::string part = row.bytes.substr(at, piece);
        EXPECT_TRUE(SplitLines(splitter, part.data(), part.size(), lineBytes, keep));
      }
      EXPECT_TRUE(FinishLines(splitter, keep));
      EXPECT_EQ(lines, row.lines) << "row " << i << ", pieces of " << piece;
      EXPECT_EQ(splitter.position, row.position) << "row " << i << ", pieces of " << piece;
    }
  }
}

TEST(LineSplitterTest, StopsWhereTheReceiverDoes) {
  LineSplitter splitter;
  std::vector<std::string> lines;
  const std::string bytes = "a\nb\nc\nd";
  EXPECT_FALSE(SplitLines(splitter, bytes.data(), bytes.size(), [&](std::string_view text, uint64_t) {
    lines.emplace_back(text);
    return lines.size() < 2;
  }));
  EXPECT_EQ(lines, (std::vector<std::string>{"a", "b"}));
}

TEST(LineSplitterTest, KnowsThePieceItSplitsUpToTheEndMark) {
  LineSplitter splitter;
  const auto ignore = [](std::string_view, uint64_t) { return true; };
  const std::string first = "abc\nde";
  const std::string second =
      "f\nend\x1A"
      "gone";
  SplitLines(splitter, first.data(), first.size(), ignore);
  EXPECT_EQ(splitter.piece, first);
  EXPECT_EQ(splitter.pieceStart, 0u);
  SplitLines(splitter, second.data(), second.size(), ignore);
  EXPECT_EQ(splitter.piece, "f\nend");
  EXPECT_EQ(splitter.pieceStart, first.size());
  EXPECT_TRUE(splitter.ended);
  const std::string after = "more\n";
  SplitLines(splitter, after.data(), after.size(), ignore);
  EXPECT_EQ(splitter.piece, "");
  EXPECT_EQ(splitter.position, first.size() + 5);
}

}  // namespace
}  // namespace vintrel
