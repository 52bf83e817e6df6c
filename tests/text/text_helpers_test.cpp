#include "text/text_helpers.h"

#include <optional>
#include <climits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/test_support_posix.h"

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
  const std::vector<Row> rows = {
      {"/logs", true, "/logs/"},
      {"/logs/", true, "/logs/"},
      {"  /logs \t", true, "/logs/"},
      {"logs", true, "logs/"},
      {"/", true, "/"},
      {"C:\\logs\\", true, "C:\\logs\\/"},  // a backslash is part of the name
      {"/SYS-A /", true, "/SYS-A /"},
      {"", false, ""},
      {" \t\r\n", false, ""},
  };
  for (const Row& row : rows) {
    std::string folder = row.folder;
    EXPECT_EQ(NormalizeFolder(folder), row.ok) << "folder: " << row.folder;
    EXPECT_EQ(folder, row.normalized) << "folder: " << row.folder;
  }
}

TEST(TextHelpersTest, SplitPathGivesDirectoryNameAndExtension) {
  struct Row {
    std::string path;
    std::string dir, fname, ext;
  };
  const std::string name255(255, 'n');
  const std::string name256(256, 'n');
  const std::vector<Row> rows = {
      {"/logs/Alpha/20190524.log", "/logs/Alpha/", "20190524", ".log"},
      {"/logs/20190524 - Alpha.log", "/logs/", "20190524 - Alpha", ".log"},
      {"20190524", "", "20190524", ""},
      {"a.b.txt", "", "a.b", ".txt"},
      {"/x.y/name", "/x.y/", "name", ""},
      {".log", "", "", ".log"},
      {"/logs/", "/logs/", "", ""},
      {"", "", "", ""},
      {"D:\\logs\\a.log", "", "D:\\logs\\a", ".log"},  // no drives, no backslash separators
      {"name.", "", "name", "."},
      {"/" + name255 + ".log", "/", name255, ".log"},
      {"/" + name256 + ".log", "", "", ""},
      {"/" + name256 + "/x.log", "", "", ""},         // a folder name of 256 bytes
      {"/" + name255 + "/" + name255 + "/x.log", "/" + name255 + "/" + name255 + "/", "x", ".log"},
      {"/a/x." + name255, "", "", ""},                // extension of 256 bytes
  };
  for (const Row& row : rows) {
    std::string drive = "old", dir = "old", fname = "old", ext = "old";
    SplitPath(row.path, drive, dir, fname, ext);
    EXPECT_EQ(drive, "") << "path: " << row.path;
    EXPECT_EQ(dir, row.dir) << "path: " << row.path;
    EXPECT_EQ(fname, row.fname) << "path: " << row.path;
    EXPECT_EQ(ext, row.ext) << "path: " << row.path;
  }
}

TEST(TextHelpersTest, LeftAndMidClampPositionsAndCounts) {
  const std::string text = "abcde";
  EXPECT_EQ(LeftText(text, -1), "");
  EXPECT_EQ(LeftText(text, 0), "");
  EXPECT_EQ(LeftText(text, 3), "abc");
  EXPECT_EQ(LeftText(text, 5), "abcde");
  EXPECT_EQ(LeftText(text, 100), "abcde");
  EXPECT_EQ(LeftText("", 2), "");

  EXPECT_EQ(MidText(text, -3), "abcde");
  EXPECT_EQ(MidText(text, 2), "cde");
  EXPECT_EQ(MidText(text, 5), "");
  EXPECT_EQ(MidText(text, 9), "");

  EXPECT_EQ(MidText(text, 2, 100), "cde");
  EXPECT_EQ(MidText(text, 1, 2), "bc");
  EXPECT_EQ(MidText(text, -1, 2), "ab");
  EXPECT_EQ(MidText(text, 1, -2), "");
  EXPECT_EQ(MidText(text, 5, 1), "");
  EXPECT_EQ(MidText(text, 2147483647, 2147483647), "");
}

TEST(TextHelpersTest, FindCharGivesFirstOrLastPositionOrMinusOne) {
  struct Row {
    std::string text;
    char c;
    int32_t from;
    int32_t first;  // from `from` on
    int32_t last;
  };
  const std::vector<Row> rows = {
      {"-20190524", '-', 0, 0, 0},
      {"20190524", '-', 0, -1, -1},
      {"", '-', 0, -1, -1},
      {"2019-05-24", '-', 0, 4, 7},
      {"2019-05-24", '-', 4, 4, 7},
      {"2019-05-24", '-', 5, 7, 7},
      {"2019-05-24", '-', 8, -1, 7},
      {"2019-05-24", '-', 99, -1, 7},
      {"2019-05-24", '-', -5, 4, 7},
      {"a\tb\tc", '\t', 2, 3, 3},
      {"x\xE4y\xE4", '\xE4', 0, 1, 3},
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
  const Row rows[] = {
      {"0", 0},         {"1", 1},           {"01", 1},          {"1x", 1},
      {" 1", 1},        {"\t\n 1", 1},      {"x", 0},           {"", 0},
      {"2", 2},         {"-1", -1},         {"+7", 7},          {"- 1", 0},
      {"2147483647", INT32_MAX},            {"2147483648", INT32_MAX},
      {"-2147483648", INT32_MIN},           {"-2147483649", INT32_MIN},
      {"99999999999999999999999", INT32_MAX}, {"-99999999999999999999", INT32_MIN},
  };
  for (const Row& row : rows) EXPECT_EQ(ParseDecimal(row.text), row.expected) << "'" << row.text << "'";
}

TEST(TextHelpersTest, EqualsApartFromCase) {
  struct Row {
    std::string a, b;
    bool no_case;
  };
  const std::vector<Row> rows = {
      {"/show", "/show", true},
      {"/SHOW", "/show", true},
      {"/DelSource", "/delsource", true},
      {"/show ", "/show", false},
      {".LoG", ".log", true},
      {".lg", ".log", false},
      {"", "", true},
      {"[", "{", false},  // 0x5B and 0x7B are no letters
      {"\xC4", "\xE4", false},  // no letters in the C locale
  };
  for (const Row& row : rows) {
    EXPECT_EQ(TextEqualsNoCase(row.a, row.b), row.no_case) << row.a << " / " << row.b;
  }
}

TEST(TextHelpersTest, FormatTextFormatsLikePrintf) {
  EXPECT_EQ(FormatText("%s%s", "/logs/", "out.log"), "/logs/out.log");
  EXPECT_EQ(FormatText("%s\t%s", "SYS-A", "line"), "SYS-A\tline");
  EXPECT_EQ(FormatText("%s%s%s.bak", "", "/logs/", "out"), "/logs/out.bak");
  EXPECT_EQ(FormatText("%s", ""), "");
  const std::string long_text(100000, 'x');
  EXPECT_EQ(FormatText("<%s>", long_text.c_str()), "<" + long_text + ">");
}

// Switches the process locale for one test, and the helpers' tables with it.
class TextLocaleTest : public testing::Test {
 protected:
  bool Use(const std::string& name, const std::string& charmap) {
    locale_.emplace(name, charmap);
    AdoptTextLocale();
    return locale_->ok;
  }
  void TearDown() override {
    locale_.reset();
    AdoptTextLocale();
  }
  std::optional<test::ScopedLocale> locale_;
};

TEST_F(TextLocaleTest, SingleByteLettersFoldAsTheLocaleSays) {
  if (!Use("de_DE", "ISO-8859-1")) GTEST_SKIP() << "no de_DE locale sources";
  EXPECT_TRUE(TextEqualsNoCase("\xC4rger", "\xE4RGER"));
  EXPECT_TRUE(TextEqualsNoCase("/SHOW", "/show"));
  EXPECT_FALSE(TextEqualsNoCase("\xC4", "A"));
  EXPECT_EQ(TrimView("\xA0x\xA0 "), "\xA0x\xA0");
}

TEST_F(TextLocaleTest, AsciiLettersFoldInEveryLocale) {
  // Here the locale's own lower case of "I" is a dotless i (0xFD).
  if (!Use("tr_TR", "ISO-8859-9")) GTEST_SKIP() << "no tr_TR locale sources";
  EXPECT_TRUE(TextEqualsNoCase("/DELSOURCE", "/delsource"));
  EXPECT_FALSE(TextEqualsNoCase("I", "\xFD"));
}

TEST_F(TextLocaleTest, DoubleByteCharactersAreWalkedWhole) {
  if (!Use("zh_CN", "GBK")) GTEST_SKIP() << "no zh_CN locale sources";
  // "\x81\x41" and "\x81\x61" are single characters whose trail bytes look like "A" and "a".
  const std::string upper = "\x81\x41";
  const std::string lower = "\x81\x61";
  EXPECT_EQ(FindChar(upper + "A", 'A'), 2);
  EXPECT_EQ(FindChar(upper + "A", 'A', 1), 2);
  EXPECT_EQ(FindChar(upper, 'A'), -1);
  EXPECT_EQ(FindLastChar("A" + upper, 'A'), 0);
  EXPECT_FALSE(TextEqualsNoCase(upper, lower));
  EXPECT_TRUE(TextEqualsNoCase(upper + "X", upper + "x"));
  EXPECT_EQ(TrimView(" " + upper + " "), upper);
  std::string drive, dir, fname, ext;
  SplitPath("/a/" + upper + ".log", drive, dir, fname, ext);
  EXPECT_EQ(dir, "/a/");
  EXPECT_EQ(fname, upper);
  EXPECT_EQ(ext, ".log");
}

}  // namespace
}  // namespace vintrel
