#include "text/text_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "app/report.h"
#include "platform/file.h"
#include "platform/path.h"
#include "support/test_support.h"
#include "support/text_file_support.h"

namespace vintrel {
namespace {

using test::ReadAllLines;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

void WriteAll(const std::string& path, const std::vector<std::string>& texts) {
  TextFile file;
  OpenFailure failure;
  ASSERT_TRUE(file.OpenForWriting(path, failure)) << Describe(failure);
  for (const std::string& text : texts) file.WriteText(text);
  ASSERT_TRUE(file.Close()) << file.Error();
}

std::string Bytes(const char* data, std::size_t size) { return std::string(data, size); }

TEST(TextFileReadTest, LineEndsControlCharactersAndEnd) {
  struct Row {
    std::string bytes;
    std::vector<std::string> lines;
  };
  const std::vector<Row> rows = {
      {"a\r\n\r\nb", {"a", "", "b"}},
      {"a\nb\n", {"a", "b"}},
      {"a\rb\r\n", {"a\rb"}},
      {"a\r\r\n", {"a\r"}},
      {"a\r", {"a\r"}},
      {"a\x1A\nb", {"a"}},
      {"\x1A"
       "a\n",
       {}},
      {"", {}},
      {"\n", {""}},
      {"\r\n\r\n", {"", ""}},
      {Bytes("a\0b\n\0\nc", 7), {Bytes("a\0b", 3), Bytes("\0", 1), "c"}},
  };
  TempDir dir;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const std::string path = dir.Path(std::to_string(i) + ".log");
    WriteFile(path, rows[i].bytes);
    EXPECT_EQ(ReadAllLines(path), rows[i].lines) << "row " << i;
    // Without a byte-order mark, looking for one changes nothing.
    EXPECT_EQ(ReadAllLines(path, true), rows[i].lines) << "row " << i;
  }
}

std::string Utf16(std::u16string_view text, bool big_endian) {
  std::string bytes = big_endian ? "\xFE\xFF" : "\xFF\xFE";
  for (char16_t unit : text) {
    const char high = static_cast<char>(unit >> 8);
    const char low = static_cast<char>(unit & 0xFF);
    bytes += big_endian ? high : low;
    bytes += big_endian ? low : high;
  }
  return bytes;
}

TEST(TextFileReadTest, ByteOrderMarksGiveTheTextInUtf8) {
  struct Row {
    std::string bytes;
    std::vector<std::string> lines;
  };
  const std::vector<Row> rows = {
      {"\xEF\xBB\xBF"
       "05/24/2019\t12:00:00\tfirst\r\nsecond\r\n",
       {"05/24/2019\t12:00:00\tfirst", "second"}},
      {"\xEF\xBB\xBF", {}},
      {"\xEF\xBB\xBF\xEF\xBB\xBF"
       "a",
       {"\xEF\xBB\xBF"
        "a"}},  // only the first is a mark
      {"\xEF\xBB"
       "a\n",
       {"\xEF\xBB"
        "a"}},
      {"a\xEF\xBB\xBF\n", {"a\xEF\xBB\xBF"}},
      {Utf16(u"24.05.2019\t10:00:00\tGr\u00FC\u00DFe \U0001F600\r\nb\r\rc\n", false),
       {"24.05.2019\t10:00:00\tGr\xC3\xBC\xC3\x9F"
        "e \xF0\x9F\x98\x80",
        "b\r\rc"}},
      {Utf16(u"a\r\nb", true), {"a", "b"}},
      {Utf16(u"a\x1A\nb\r\n", false), {"a"}},                               // Ctrl-Z of the decoded text
      {Utf16(u"a\u1A00\u0A0D\r\n", false), {"a\xE1\xA8\x80\xE0\xA8\x8D"}},  // bytes 1A, 0A, 0D of other characters
      {Utf16(u"a", false) + "\x0D", {"a\xEF\xBF\xBD"}},                     // an odd last byte
      {Utf16(u"a\xD83D", true), {"a\xEF\xBF\xBD"}},                         // an unpaired surrogate
      {"\xFF\xFE", {}},
  };
  TempDir dir;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const std::string path = dir.Path(std::to_string(i) + ".log");
    WriteFile(path, rows[i].bytes);
    EXPECT_EQ(ReadAllLines(path, true), rows[i].lines) << "row " << i;
  }

  // A UTF-16 file of many blocks: characters, pairs and line ends fall on
  // every edge of the pieces decoded at a time.
  std::u16string text;
  std::vector<std::string> lines;
  for (int i = 0; i < 20000; ++i) {
    std::u16string line = u"24.05.2019\t10:00:00\t";
    std::string utf8 = "24.05.2019\t10:00:00\t";
    for (int j = 0; j < i % 7; ++j) {
      line += u"\u00E9\U0001F600x";
      utf8 += "\xC3\xA9\xF0\x9F\x98\x80x";
    }
    text += line + u"\r\n";
    lines.push_back(utf8);
  }
  const std::string path = dir.Path("large.log");
  for (bool big_endian : {false, true}) {
    WriteFile(path, Utf16(text, big_endian));
    EXPECT_EQ(ReadAllLines(path, true, 16 << 10), lines) << big_endian;
    EXPECT_EQ(ReadAllLines(path, true), lines) << big_endian;
  }
}

TEST(TextFileReadTest, LongLinesAcrossBlocks) {
  TempDir dir;
  const std::string path = dir.Path("long.log");
  constexpr std::size_t block = 256 * 1024;  // the buffer a file gets by default
  // The first line's CR is the last byte of the first block and its LF the
  // first byte of the next; the second line spans several blocks; the end
  // mark lies in a later block.
  const std::string first(block - 1, 'a');
  const std::string second = std::string(1 << 20, 'b') + "\r";
  const std::string third(10000, 'c');
  WriteFile(path, first + "\r\n" + second + "\r\n" + third + "\r\nlast" + "\x1A" + "hidden\r\n");
  EXPECT_EQ(ReadAllLines(path), (std::vector<std::string>{first, second, third, "last"}));
}

TEST(TextFileWriteTest, LfBecomesCrLfAndNothingIsAdded) {
  TempDir dir;
  const std::string path = dir.Path("out.log");
  struct Row {
    std::vector<std::string> texts;
    std::string bytes;
  };
  const std::vector<Row> rows = {
      {{"a\nb"}, "a\r\nb"},
      {{"line", "\n", "", "\n\n"}, "line\r\n\r\n\r\n"},
      {{"a\r\n"}, "a\r\r\n"},
      {{Bytes("\0x", 2)}, Bytes("\0x", 2)},
      {{}, ""},
  };
  for (std::size_t i = 0; i < rows.size(); ++i) {
    WriteFile(path, "old content that must go");
    WriteAll(path, rows[i].texts);
    EXPECT_EQ(ReadFile(path), rows[i].bytes) << "row " << i;
  }

  // Texts larger than the buffer, with line ends falling on its edges, come
  // back unchanged.
  std::vector<std::string> lines = {std::string((256 << 10) - 1, 'p'), std::string(3 << 20, 'q'), "", "r"};
  std::vector<std::string> texts;
  for (const std::string& line : lines) {
    texts.push_back(line);
    texts.push_back("\n");
  }
  WriteAll(path, texts);
  EXPECT_EQ(ReadAllLines(path), lines);
  const std::string bytes = ReadFile(path);

  // WriteLine adds the CR LF itself.
  {
    TextFile file;
    OpenFailure failure;
    ASSERT_TRUE(file.OpenForWriting(path, failure)) << Describe(failure);
    for (const std::string& line : lines) file.WriteLine(line);
    ASSERT_TRUE(file.Close()) << file.Error();
  }
  EXPECT_EQ(ReadFile(path), bytes);
}

// Borrowed bytes go out from where they stand, in order with the lines
// written around them, and the caller may change them once released.
TEST(TextFileWriteTest, BorrowedBytesStandInOrderWithTheRest) {
  TempDir dir;
  const std::string path = dir.Path("out.log");
  TextFile file;
  OpenFailure failure;
  ASSERT_TRUE(file.OpenForWriting(path, failure)) << Describe(failure);
  std::string expected;
  std::deque<std::string> held;  // borrowed, not yet released
  // Runs of every size around the point where they are no longer copied,
  // more of them than are written in one call, filling several buffers.
  for (int round = 0; round < 1200; ++round) {
    const std::size_t size = (round * 97) % 4000 + (round % 7 == 0 ? 0 : 1);
    held.emplace_back(size, static_cast<char>('a' + round % 26));
    if (round % 3 == 0) {
      const std::string line = "own " + std::to_string(round);
      file.WriteLine(line);
      expected += line + "\r\n";
    }
    file.WriteBorrowed(held.back());
    expected += held.back();
    if (round % 400 == 399 || round % 11 == 0) {
      file.ReleaseBorrowed();
      for (std::string& bytes : held) bytes.assign(bytes.size(), '#');  // must not reach the file
      held.clear();
    }
    ASSERT_EQ(file.Written(), expected.size()) << "round " << round;
  }
  // One run far larger than the buffer.
  const std::string large(600 << 10, 'L');
  file.WriteBorrowed(large);
  expected += large;
  file.WriteLine("last");
  expected += "last\r\n";
  EXPECT_EQ(file.Written(), expected.size());
  ASSERT_TRUE(file.Close()) << file.Error();
  EXPECT_EQ(ReadFile(path), expected);

  // Bytes whose memory went before they were written are dropped, with all
  // written after them, and never read; where they were copied, they stay.
  ASSERT_TRUE(file.OpenForWriting(path, failure)) << Describe(failure);
  file.WriteLine("kept");
  auto gone = std::make_unique<std::string>(3000, 'g');
  file.WriteBorrowed(*gone);
  file.WriteLine("dropped");
  const std::string copied = "kept\r\n" + *gone + "dropped\r\n";
  gone.reset();
  file.DropBorrowed();
  file.WriteLine("after");
  const std::string left = (platform::WritesSpansAtOnce() ? "kept\r\n" : copied) + "after\r\n";
  EXPECT_EQ(file.Written(), left.size());
  ASSERT_TRUE(file.Close()) << file.Error();
  EXPECT_EQ(ReadFile(path), left);
}

TEST(TextFileOpenTest, FailuresNameTheirCause) {
  TempDir dir;
  WriteFile(dir.Path("file.txt"), "keep");
  test::MakeFolders(dir.Path("folder"));
  test::ExpectFailedOpens({
      {dir.Path("missing.txt"), false, platform::OpenStatus::kFileNotFound, "file not found"},
      {dir.Path("nofolder/x.txt"), false, platform::OpenStatus::kPathNotFound, "path not found"},
      {dir.Path("nofolder/x.txt"), true, platform::OpenStatus::kPathNotFound, "path not found"},
      {dir.Path("file.txt/x"), false, platform::OpenStatus::kPathNotFound, "path not found"},
      {dir.Path("folder"), false, platform::OpenStatus::kNotAFile, "not a file"},
      {dir.Path("folder"), true, platform::OpenStatus::kNotAFile, "not a file"},
      {dir.Path(std::string(platform::MaxNameLength() + 1, 'n')), false, platform::OpenStatus::kPathTooLong,
       "path too long"},
  });
  EXPECT_FALSE(test::FileExists(dir.Path("nofolder")));
  EXPECT_EQ(ReadFile(dir.Path("file.txt")), "keep");
}

TEST(TextFileOpenTest, PathLengthLimit) {
  TempDir dir;
  const std::size_t max = platform::MaxPathLength();
  // Folders that do not exist, short enough per name, the whole of a given length.
  const auto path_of_length = [](std::string path, std::size_t length) {
    while (path.size() + 12 < length) path += "d/";
    path.append(length - path.size(), 'f');
    return path;
  };
  struct Row {
    std::string path;
    platform::OpenStatus reason;
  };
  const std::vector<Row> rows = {
      {path_of_length(dir.Path(), max + 1), platform::OpenStatus::kPathTooLong},
      {path_of_length(dir.Path(), max), platform::OpenStatus::kPathNotFound},
      // Short enough itself, but not once joined to the current folder.
      {path_of_length("", max), platform::OpenStatus::kPathTooLong},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.path.size());
    TextFile file;
    OpenFailure failure;
    EXPECT_FALSE(file.OpenForReading(row.path, failure));
    EXPECT_EQ(failure.reason, row.reason);
  }
}

TEST(TextFileExclusiveTest, HeldFileRefusesEveryOtherOpen) {
  TempDir dir;
  const std::string path = dir.Path("held.log");
  for (const bool holder_writes : {false, true}) {
    SCOPED_TRACE(holder_writes ? "held for writing" : "held for reading");
    WriteFile(path, "keep\r\n");
    TextFile holder;
    OpenFailure failure;
    ASSERT_TRUE(holder_writes ? holder.OpenForWriting(path, failure) : holder.OpenForReading(path, failure));
    if (holder_writes) holder.WriteText("new\n");

    for (const bool writing : {false, true}) {
      TextFile other;
      OpenFailure refused;
      EXPECT_FALSE(writing ? other.OpenForWriting(path, refused) : other.OpenForReading(path, refused));
      EXPECT_EQ(refused.reason, platform::OpenStatus::kInUse);
      EXPECT_EQ(Describe(refused), "file is in use");
    }
#ifdef _WIN32
    // Windows keeps every other opener out, this test's plain reader too.
    EXPECT_EQ(ReadFile(path), "");
#else
    EXPECT_EQ(ReadFile(path), holder_writes ? "" : "keep\r\n");
#endif
    ASSERT_TRUE(holder.Close());
    EXPECT_EQ(ReadAllLines(path), std::vector<std::string>{holder_writes ? "new" : "keep"});
  }
}

TEST(TextFileLifecycleTest, MovesCloseAndDestruction) {
  TempDir dir;
  const std::string first = dir.Path("first.log");
  const std::string second = dir.Path("second.log");
  WriteFile(first, "1\n2\n3\n");
  OpenFailure failure;
  std::string line;

  TextFile source;
  ASSERT_TRUE(source.OpenForReading(first, failure));
  ASSERT_TRUE(source.ReadLine(line));
  TextFile moved(std::move(source));
  EXPECT_FALSE(source.IsOpen());
  EXPECT_FALSE(source.ReadLine(line));
  EXPECT_TRUE(source.Close());
  ASSERT_TRUE(moved.ReadLine(line));
  EXPECT_EQ(line, "2");

  {
    TextFile target;
    ASSERT_TRUE(target.OpenForWriting(second, failure));
    target.WriteText("written\n");
    target = std::move(moved);  // closes the file written so far
    EXPECT_FALSE(moved.IsOpen());
    EXPECT_EQ(ReadAllLines(second), std::vector<std::string>{"written"});
    ASSERT_TRUE(target.ReadLine(line));
    EXPECT_EQ(line, "3");
  }  // destroyed while open: the lock goes with it
  EXPECT_EQ(ReadAllLines(first), (std::vector<std::string>{"1", "2", "3"}));
}

}  // namespace
}  // namespace vintrel
