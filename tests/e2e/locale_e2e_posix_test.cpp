// The same two sources merge in a different order when the user's locale
// writes dates day first: the dates are read as the user writes them.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/test_support_posix.h"

namespace vintrel::test {
namespace {

TEST(LocaleEndToEndTest, DatesAreReadInTheUsersOrder) {
  ScopedLocale german("de_DE", "UTF-8");
  if (!german.ok) GTEST_SKIP() << "localedef or the de_DE locale sources are missing";
  TempDir dir;
  // 06.05.2019 is 6 May day first, but 5 June month first; 05.06.2019 the other
  // way round. The logs' day is near neither reading, so the locale decides.
  WriteFile(dir.Path("logs/20190101 - A.log"), "06.05.2019\t09:00:00,0\tfrom A\r\n");
  WriteFile(dir.Path("logs/20190101 - B.log"), "05.06.2019\t08:00:00,0\tfrom B\r\n");
  const std::string a = "A\t06.05.2019\t09:00:00,0\tfrom A\r\n";
  const std::string b = "B\t05.06.2019\t08:00:00,0\tfrom B\r\n";

  ProcessResult dmy = RunVintrelBinary({dir.Path("logs"), "1", "20190101", "merged.txt"}, {"LC_ALL=de_DE.UTF-8"});
  ASSERT_EQ(dmy.status, 0) << dmy.out << dmy.err;
  EXPECT_EQ(ReadFile(dir.Path("logs/merged.bak")), kHeading + a + b);

  ProcessResult mdy = RunVintrelBinary({dir.Path("logs"), "1", "20190101", "merged.txt"}, {"LC_ALL=C"});
  ASSERT_EQ(mdy.status, 0) << mdy.out << mdy.err;
  EXPECT_EQ(ReadFile(dir.Path("logs/merged.bak")), kHeading + b + a);
}

// A locale named for dates that is not there is told, and the day is read
// as in the C locale.
TEST(LocaleEndToEndTest, AMissingLocaleIsTold) {
  TempDir dir;
  WriteFile(dir.Path("logs/A/20190524.log"), "05/24/2019\t09:00:00,0\ta\r\n");
  const ProcessResult r = RunVintrelBinary({dir.Path("logs"), "0", "20190524", "merged.txt"}, {"LC_ALL=xx_YY.UTF-8"});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.err, "locale xx_YY.UTF-8 is not installed; dates are read as in the C locale\n");
  EXPECT_EQ(ReadFile(dir.Path("logs/merged.bak")), kHeading + "A\t05/24/2019\t09:00:00,0\ta\r\n");
}

// th_TH writes Buddhist years (24/05/2562 is 24 May 2019). The nightly run
// that finds one log held by its writer merges the other and deletes it; the
// rerun once the log is free carries that system's entries over from the
// earlier result, whose dates are of the FilterDate's day.
TEST(LocaleEndToEndTest, BuddhistYearsAreTheDaysOnTheRerun) {
  ScopedLocale thai("th_TH", "UTF-8");
  if (!thai.ok) GTEST_SKIP() << "localedef or the th_TH locale sources are missing";
  if (!kSeesWritersWithoutLocks) GTEST_SKIP() << "this build sees only writers that lock";
  TempDir dir;
  WriteFile(dir.Path("A/20190524.log"), "24/05/2562\t09:00:00\tfrom A\r\n");
  WriteFile(dir.Path("B/20190524.log"), "24/05/2562\t08:00:00\tfrom B\r\n");
  const std::vector<std::string> args = {dir.root, "0", "20190524", "merged.txt", "/delsource"};
  {
    HeldForWriting held(dir.Path("A/20190524.log"));
    ASSERT_TRUE(held.ok());
    ProcessResult nightly = RunVintrelBinary(args, {"LC_ALL=th_TH.UTF-8"});
    ASSERT_EQ(nightly.status, ExitStatus(-5)) << nightly.out << nightly.err;
    ASSERT_FALSE(FileExists(dir.Path("B/20190524.log")));
  }
  ProcessResult rerun = RunVintrelBinary(args, {"LC_ALL=th_TH.UTF-8"});
  ASSERT_EQ(rerun.status, 0) << rerun.out << rerun.err;
  EXPECT_EQ(ReadFile(dir.Path("merged.bak")),
            kHeading + "B\t24/05/2562\t08:00:00\tfrom B\r\nA\t24/05/2562\t09:00:00\tfrom A\r\n");
}

}  // namespace
}  // namespace vintrel::test
