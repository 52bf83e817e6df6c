#include "platform/locale.h"

#include <clocale>

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace vintrel::platform {
namespace {

TEST(LocaleTest, OnlyMultiByteEncodingsOtherThanUtf8NeedACharacterWalk) {
  EXPECT_FALSE(LocaleNeedsCharacterWalk());
  EXPECT_EQ(CharacterLength("\x81\x41", 2), 1);
  {
    test::ScopedLocale utf8("en_US", "UTF-8");
    if (!utf8.ok) GTEST_SKIP() << "no en_US locale sources";
    EXPECT_FALSE(LocaleNeedsCharacterWalk());
  }
  test::ScopedLocale gbk("zh_CN", "GBK");
  if (!gbk.ok) GTEST_SKIP() << "no zh_CN locale sources";
  EXPECT_TRUE(LocaleNeedsCharacterWalk());
  EXPECT_EQ(CharacterLength("\x81\x41z", 3), 2);
  EXPECT_EQ(CharacterLength("z\x81", 2), 1);
  EXPECT_EQ(CharacterLength("\x81", 1), 1);      // a lead byte at the end stands alone
  EXPECT_EQ(CharacterLength("\x81\x20", 2), 1);  // not a character: the blank stays a blank
}

TEST(LocaleTest, AdoptUserLocaleFallsBackToCharacterClassesAndTimes) {
  test::ScopedLocale built("de_DE", "ISO-8859-1");
  if (!built.ok) GTEST_SKIP() << "no de_DE locale sources";
  std::setlocale(LC_ALL, "C");
  // A locale that does not exist for one category makes the whole adoption fail.
  setenv("LC_ALL", "", 1);
  setenv("LANG", "C", 1);
  setenv("LC_CTYPE", "de_DE.ISO-8859-1", 1);
  setenv("LC_TIME", "de_DE.ISO-8859-1", 1);
  setenv("LC_MESSAGES", "xx_NOWHERE", 1);
  AdoptUserLocale();
  EXPECT_STREQ(std::setlocale(LC_CTYPE, nullptr), "de_DE.ISO-8859-1");
  EXPECT_STREQ(std::setlocale(LC_TIME, nullptr), "de_DE.ISO-8859-1");
  for (const char* name : {"LC_ALL", "LANG", "LC_CTYPE", "LC_TIME", "LC_MESSAGES"}) unsetenv(name);
}

}  // namespace
}  // namespace vintrel::platform
