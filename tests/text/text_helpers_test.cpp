/*
 * Table-driven checks of the text helpers: trimming, folder normalization, path splitting, clamped
 * substrings, character search, decimal parsing and comparison apart from case. Each test builds
 * rows of input and expected output, runs the helper on every row and puts the input in the
 * failure message. Paths in the shared rows are written with "/" and passed through
 * test::NativePath first. Rows that only hold on one platform are appended afterwards under _WIN32
 * or its absence.
 */
#include "text/text_helpers.h"

#include <climits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/path.h"
#include "support/test_support.h"

namespace vintrel {
namespace {

TEST(TextHelpersTest, TrimRemovesOnlyAsciiWhiteSpaceAtBothEnds) {
  struct Row {
    std::string text;
    std::string trimmed;
  };
  const std::vector<Row> rows = {
      {"\t  mid dle \r", "mid dle"},
      {"\v\f\nx\r\n", "x"},
      {"   ", ""},
      {"", ""},
      {"a", "a"},
      {" a\tb ", "a\tb"},
      {"20190524\xA0", "20190524\xA0"},  // a no-break space is no white space
      {"\xA0 x", "\xA0 x"},
      {"x \xC2\xA0", "x \xC2\xA0"},
  };
  // Both the in-place TrimText and the returning TrimView run on each row, so the two must agree
  // on every case.
  for (const Row& row : rows) {
    std::string text = row.text;
    TrimText(text);
    EXPECT_EQ(text, row.trimmed) << "text: " << row.text;
    EXPECT_EQ(TrimView(row.text), row.trimmed) << "text: " << row.text;
  }
}

TEST(TextHelpersTest, NormalizeFolderTrimsAndEndsInOneSlash) {
  struct Row {
    std::string folder;
    bool ok;
    std::string normalized;
  };
  // "/" stands for the platform's separator.
  std::vector<Row> rows = {
      {"/logs", true, "/logs/"}, {"/logs/", true, "/logs/"}, {"  /logs \t", true, "/logs/"},
      {"logs", true, "logs/"},   {"/", true, "/"},           {"/SYS-A /", true, "/SYS-A /"},
      {"", false, ""},           {" \t\r\n", false, ""},
  };
  // Only the shared rows are converted, before the platform rows are appended, so those keep
  // exactly the separators they test.
  for (Row& row : rows) {
    row.folder = test::NativePath(row.folder);
    row.normalized = test::NativePath(row.normalized);
  }
#ifdef _WIN32
  rows.push_back({"D:\\logs\\", true, "D:\\logs\\"});
  rows.push_back({"D:/logs/", true, "D:/logs/\\"});  // only the platform's own separator ends a folder
#else
  rows.push_back({"C:\\logs\\", true, "C:\\logs\\/"});             // a backslash is part of the name
#endif
  for (const Row& row : rows) {
    std::string folder = row.folder;
    // A folder that is empty once trimmed gives false and stays empty. Otherwise NormalizeFolder
    // trims it and adds a separator only if none ends it, so "  /logs \t" becomes "/logs/" while
    // "/SYS-A /" is kept as it is.
    EXPECT_EQ(NormalizeFolder(folder), row.ok) << "folder: " << row.folder;
    EXPECT_EQ(folder, row.normalized) << "folder: " << row.folder;
  }
}

TEST(TextHelpersTest, SplitPathGivesDirectoryNameAndExtension) {
  struct Row {
    std::string path;
    std::string dir, fname, ext;
    // Defaults to empty so that only the Windows rows need to name a drive.
    std::string drive = "";
  };
  // longest is exactly the platform's limit for one name and too_long is one past it. A too-long
  // folder, file name or extension empties every part rather than cutting it short.
  const std::string longest(platform::MaxNameLength(), 'n');
  const std::string too_long(platform::MaxNameLength() + 1, 'n');
  // "/" stands for the platform's separator.
  std::vector<Row> rows = {
      {"/logs/Alpha/20190524.log", "/logs/Alpha/", "20190524", ".log"},
      {"/logs/20190524 - Alpha.log", "/logs/", "20190524 - Alpha", ".log"},
      {"20190524", "", "20190524", ""},
      {"a.b.txt", "", "a.b", ".txt"},
      {"/x.y/name", "/x.y/", "name", ""},
      {".log", "", "", ".log"},
      {"/logs/", "/logs/", "", ""},
      {"", "", "", ""},
      {"name.", "", "name", "."},
      {"/" + longest + ".log", "/", longest, ".log"},
      {"/" + too_long + ".log", "", "", ""},
      {"/" + too_long + "/x.log", "", "", ""},  // a folder name too long
      {"/" + longest + "/" + longest + "/x.log", "/" + longest + "/" + longest + "/", "x", ".log"},
      {"/a/x." + longest, "", "", ""},  // an extension too long, its dot included
  };
  for (Row& row : rows) {
    row.path = test::NativePath(row.path);
    row.dir = test::NativePath(row.dir);
  }
#ifdef _WIN32
  rows.push_back({"D:\\logs\\Alpha\\20190524.log", "\\logs\\Alpha\\", "20190524", ".log", "D:"});
  rows.push_back({"D:/logs/a.log", "/logs/", "a", ".log", "D:"});
  rows.push_back({"D:", "", "", "", "D:"});
#else
  rows.push_back({"D:\\logs\\a.log", "", "D:\\logs\\a", ".log"});  // no drives, no backslash separators
#endif
  for (const Row& row : rows) {
    // Each output starts as "old", so a row that expects "" shows that SplitPath clears the part
    // rather than leaving it alone.
    std::string drive = "old", dir = "old", fname = "old", ext = "old";
    SplitPath(row.path, drive, dir, fname, ext);
    EXPECT_EQ(drive, row.drive) << "path: " << row.path;
    EXPECT_EQ(dir, row.dir) << "path: " << row.path;
    EXPECT_EQ(fname, row.fname) << "path: " << row.path;
    EXPECT_EQ(ext, row.ext) << "path: " << row.path;
  }
}

TEST(TextHelpersTest, LeftAndMidClampPositionsAndCounts) {
  const std::string text = "abcde";
  // As a count, npos takes the whole text. As a start position for MidText, it lies past the end
  // and gives "".
  constexpr std::size_t kNone = std::string_view::npos;
  EXPECT_EQ(LeftText(text, 0), "");
  EXPECT_EQ(LeftText(text, 3), "abc");
  EXPECT_EQ(LeftText(text, 5), "abcde");
  EXPECT_EQ(LeftText(text, 100), "abcde");
  EXPECT_EQ(LeftText(text, kNone), "abcde");
  EXPECT_EQ(LeftText("", 2), "");

  EXPECT_EQ(MidText(text, 0), "abcde");
  EXPECT_EQ(MidText(text, 2), "cde");
  EXPECT_EQ(MidText(text, 5), "");
  EXPECT_EQ(MidText(text, 9), "");
  EXPECT_EQ(MidText(text, kNone), "");

  // With a count, MidText takes at most that many bytes from the start: 2 with 100 clamps to the
  // three bytes left, "cde".
  EXPECT_EQ(MidText(text, 2, 100), "cde");
  EXPECT_EQ(MidText(text, 1, 2), "bc");
  EXPECT_EQ(MidText(text, 1, 0), "");
  EXPECT_EQ(MidText(text, 5, 1), "");
  EXPECT_EQ(MidText(text, kNone, kNone), "");
}

TEST(TextHelpersTest, FindCharGivesFirstOrLastPositionOrNone) {
  constexpr std::size_t kNone = std::string_view::npos;
  struct Row {
    std::string text;
    char c;
    std::size_t from;
    std::size_t first;  // from `from` on
    // Ignores from, since FindLastChar always scans the whole text.
    std::size_t last;
  };
  const std::vector<Row> rows = {
      {"-20190524", '-', 0, 0, 0},
      {"20190524", '-', 0, kNone, kNone},
      {"", '-', 0, kNone, kNone},
      {"2019-05-24", '-', 0, 4, 7},
      {"2019-05-24", '-', 4, 4, 7},
      {"2019-05-24", '-', 5, 7, 7},
      {"2019-05-24", '-', 8, kNone, 7},
      {"2019-05-24", '-', 99, kNone, 7},
      {"2019-05-24", '-', kNone, kNone, 7},
      {"a\tb\tc", '\t', 2, 3, 3},
      {"x\xE4y\xE4", '\xE4', 0, 1, 3},
      // Fields read a word at a time: the byte at each end of a word, bytes
      // one off the one sought or with the high bit set, and the overlap of
      // the two words of a short field.
      {"12:34:56,789", ',', 0, 8, 8},
      {"12:34:56,7,9", ',', 0, 8, 10},
      {",2:34:56-7\xACz", ',', 0, 0, 0},
      {"12:34:,-", ',', 0, 6, 6},
      {"12:34:5,", ',', 0, 7, 7},
      {"1234567,9", ',', 0, 7, 7},
      {"-\xAC.+-\xAC.+-\xAC.+", ',', 0, kNone, kNone},
      {"0123456789abcdef\t", '\t', 0, 16, 16},
      {"0123456\t89abcdef\t", '\t', 0, 7, 16},
      {"01234567\t9abcdef\t", '\t', 0, 8, 16},
      {"0123456789abcde\t\t", '\t', 0, 15, 16},
      {"\x08\x09\x0B\xF4xxxxxxxxxxxxxxxxx\t", '\t', 0, 1, 21},
      {"x\tyyyyyyyyyyyyyyyyyy", '\t', 1, 1, 1},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(FindChar(row.text, row.c, row.from), row.first) << row.text << " from " << row.from;
    EXPECT_EQ(FindLastChar(row.text, row.c), row.last) << row.text;
  }
}

TEST(TextHelpersTest, ParseDecimalReadsLikeAtoi) {
  struct Row {
    const char* text;
    int32_t expected;
  };
  // Rows show leading white space skipped, one sign taken, digits read up to the first non-digit,
  // and saturation instead of wrapping: "2147483648" gives INT32_MAX. A text with no digit after
  // the optional sign, such as "x" or "- 1", gives 0.
  const Row rows[] = {
      {"0", 0},
      {"1", 1},
      {"01", 1},
      {"1x", 1},
      {" 1", 1},
      {"\t\n 1", 1},
      {"x", 0},
      {"", 0},
      {"2", 2},
      {"-1", -1},
      {"+7", 7},
      {"- 1", 0},
      {"2147483647", INT32_MAX},
      {"2147483648", INT32_MAX},
      {"-2147483648", INT32_MIN},
      {"-2147483649", INT32_MIN},
      {"99999999999999999999999", INT32_MAX},
      {"-99999999999999999999", INT32_MIN},
  };
  for (const Row& row : rows) EXPECT_EQ(ParseDecimal(row.text), row.expected) << "'" << row.text << "'";
}

TEST(TextHelpersTest, EqualsApartFromCase) {
  struct Row {
    std::string a, b;
    bool no_case;
  };
  // Only ASCII letters fold, so a trailing space or a pair that differs by 0x20 but is no letter
  // makes the texts unequal.
  const std::vector<Row> rows = {
      {"/show", "/show", true},
      {"/SHOW", "/show", true},
      {"/DelSource", "/delsource", true},
      {"/show ", "/show", false},
      {".LoG", ".log", true},
      {".lg", ".log", false},
      {"", "", true},
      {"[", "{", false},        // 0x5B and 0x7B are no letters
      {"\xC4", "\xE4", false},  // no letters in the C locale
  };
  for (const Row& row : rows) {
    EXPECT_EQ(TextEqualsNoCase(row.a, row.b), row.no_case) << row.a << " / " << row.b;
  }
}

}  // namespace
}  // namespace vintrel
