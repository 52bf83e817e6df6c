// The text helpers in locales built with localedef.
#include "text/text_helpers.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "support/test_support_posix.h"

namespace vintrel {
namespace {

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
  EXPECT_EQ(FindChar(upper + "A", 'A'), 2u);
  EXPECT_EQ(FindChar(upper + "A", 'A', 1), 2u);
  EXPECT_EQ(FindChar(upper, 'A'), std::string_view::npos);
  EXPECT_EQ(FindLastChar("A" + upper, 'A'), 0u);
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
