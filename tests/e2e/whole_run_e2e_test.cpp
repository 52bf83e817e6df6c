// Whole runs of the built program over the sample trees and small variants.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/file.h"
#include "support/test_support.h"

namespace vintrel::test {
namespace {

std::string Expected(const std::string& name) { return ReadFile(std::string(VINTREL_TEST_DATA) + "/expected/" + name); }

// A copy of a sample tree, so that runs may change it.
std::string CopyExample(const TempDir& dir, const std::string& layout) {
  const std::string base = dir.Path(layout);
  std::filesystem::copy(FsPath(std::string(VINTREL_SOURCE_DIR) + "/examples/" + layout), FsPath(base),
                        std::filesystem::copy_options::recursive);
  return base;
}

TEST(WholeRunEndToEndTest, BothLayoutsGiveTheHandCheckedFiles) {
  for (const std::string layout : {"layout0", "layout1"}) {
    TempDir dir;
    const std::string base = CopyExample(dir, layout);
    ProcessResult r = RunVintrelBinary({base, layout == "layout0" ? "0" : "1", "20190524", "merged.txt"}, {"LC_ALL=C"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(ReadFile(base + "/merged.bak"), Expected(layout + ".merged")) << layout;
    EXPECT_EQ(ReadFile(base + "/merged.txt"), Expected(layout + ".reduced")) << layout;
  }
}

// The day's sources go, but those with text after an entry, which is in no
// result, stay: SYS-A with its operator's note, SYS-B with a line without
// time stamp.
TEST(WholeRunEndToEndTest, DelsourceAfterSuccessRemovesOnlyTheDaysSourcesWithNothingLeftOut) {
  TempDir dir;
  const std::string base = CopyExample(dir, "layout1");
  ProcessResult r = RunVintrelBinary({base, "1", "20190524", "merged.txt", "/delsource"}, {"LC_ALL=C"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::string a = NativePath(base + "/20190524 - SYS-A.log");
  const std::string b = NativePath(base + "/20190524 - SYS-B.log");
  EXPECT_NE(r.out.find("Deleting of " + a + " failed!\nDeleting of " + b + " failed!\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.err, a + " : kept, 1 line after its first entry is no entry and is not in the result\n" + b +
                       " : kept, 1 line after its first entry is no entry and is not in the result\n");
  EXPECT_TRUE(FileExists(a));
  EXPECT_TRUE(FileExists(b));
  EXPECT_FALSE(FileExists(base + "/Plant 2/20190524-SYS-C.log"));
  EXPECT_TRUE(FileExists(base + "/20190523 - SYS-A.log"));
  EXPECT_EQ(ReadFile(base + "/merged.txt"), Expected("layout1.reduced"));
}

// The merged file of an earlier run of the same day matches the search; it
// is the run's own output, not a source, and is replaced by the new result.
TEST(WholeRunEndToEndTest, EarlierResultMetAsSourceIsLeftOut) {
  TempDir dir;
  WriteFile(dir.Path("A/20190524.log"), "2019-05-24\t10:00:00,0\ta\r\n");
  ASSERT_EQ(RunVintrelBinary({dir.root, "0", "20190524", "20190524.log"}).status, 0);
  ProcessResult r = RunVintrelBinary({dir.root, "0", "20190524", "20190524.log", "/delsource"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out.find("Deleting of"), std::string::npos) << r.out;
  EXPECT_EQ(ReadFile(dir.Path("20190524.bak")), kHeading + "A\t2019-05-24\t10:00:00,0\ta\r\n");
  EXPECT_FALSE(FileExists(dir.Path("A/20190524.log")));
}

// A writer gave the output name a second name of some other file: the run
// writes through neither, fails as with any output it cannot open, and the
// file keeps its bytes.
TEST(WholeRunEndToEndTest, OutputWithASecondNameIsNotWritten) {
  TempDir dir;
  const std::string base = dir.Path("base");
  WriteFile(base + "/SYS-A/20190524.log", "24.05.2019\t10:00:00\ta\r\n");
  WriteFile(dir.Path("precious.txt"), "keep me\r\n");
  std::filesystem::create_hard_link(FsPath(dir.Path("precious.txt")), FsPath(base + "/m.txt"));
  ProcessResult r = RunVintrelBinary({base, "0", "20190524", "m.txt", "/delsource"});
  EXPECT_EQ(r.status, ExitStatus(-3));
  EXPECT_EQ(r.err, NativePath(base + "/m.txt") + " : file is a link\n");
  EXPECT_EQ(ReadFile(dir.Path("precious.txt")), "keep me\r\n");
  EXPECT_FALSE(FileExists(base + "/m.bak"));
  EXPECT_TRUE(FileExists(base + "/SYS-A/20190524.log"));
}

// A nightly job run twice for a day: the second run finds only the first
// one's result (by its name, and through a link where the system makes one)
// and must leave it as it is.
TEST(WholeRunEndToEndTest, RerunAfterDelsourceKeepsTheEarlierResult) {
  struct Case {
    const char* layout;
    std::string output;
    std::vector<std::string> sources;
  };
  const std::vector<Case> cases = {
      {"1", "20190524 - ALL.log", {"20190524 - SYS-A.log", "20190524 - SYS-B.log"}},
      {"0", "20190524.log", {"SYS-A/20190524.log", "SYS-B/20190524.log"}},
  };
  for (const Case& c : cases) {
    TempDir dir;
    WriteFile(dir.Path(c.sources[0]), "24.05.2019\t10:00:00\tA\r\n");
    WriteFile(dir.Path(c.sources[1]), "24.05.2019\t11:00:00\tB\r\n");
    const std::vector<std::string> env = {"LC_ALL=C", "LC_TIME=C"};
    ProcessResult first = RunVintrelBinary({dir.root, c.layout, "20190524", c.output, "/delsource"}, env);
    ASSERT_EQ(first.status, 0) << first.out << first.err;
    const std::string result = ReadFile(dir.Path(c.output));
    const std::string backup_name = c.output.substr(0, c.output.size() - 4) + ".bak";
    const std::string backup = ReadFile(dir.Path(backup_name));
    ASSERT_NE(backup.find("24.05.2019\t11:00:00\tB"), std::string::npos) << backup;
    // Also met as a link of the day in a folder of its own (not under Wine,
    // which makes no links).
    MakeFolders(dir.Path("SYS-C"));
    std::error_code no_link;
    std::filesystem::create_symlink(FsPath(dir.Path(c.output)), FsPath(dir.Path("SYS-C/20190524.log")), no_link);

    ProcessResult again = RunVintrelBinary({dir.root, c.layout, "20190524", c.output, "/delsource"}, env);
    EXPECT_EQ(again.status, ExitStatus(-3)) << c.output;
    EXPECT_EQ(again.err, "No logfiles to merge found!\n") << c.output;
    EXPECT_EQ(ReadFile(dir.Path(c.output)), result) << c.output;
    EXPECT_EQ(ReadFile(dir.Path(backup_name)), backup) << c.output;
  }
}

// What /delsource keeps of a source whose lines are not all in the result,
// what standard error says about it, and the run's status. Lines before the
// first entry (a heading) and blank lines are no loss; text after an entry
// is, and lines meant as entries whose stamps do not read make the result
// partial.
TEST(WholeRunEndToEndTest, DelsourceKeepsWhatIsNotInTheResultAndSaysWhy) {
  struct Row {
    const char* name;
    std::string log;
    int32_t status;
    std::string err;  // with <path> for the source's path
    bool kept;
  };
  const std::string entry = "2019-05-24\t10:00:00,0\tPump 3\tAlarm: pressure high\r\n";
  const std::string unread = "<path> : kept, 2 lines look like entries but are not in the result\n";
  const Row rows[] = {
      {"entries only", entry + entry, 0, "", false},
      {"a heading and blank lines", "Pump house event log\r\nDate\tTime\tEvent\r\n\r\n" + entry + "  \r\n\t\r\n", 0, "",
       false},
      {"empty", "", 0, "", false},
      {"continuation text", entry + "   valve 7 stuck at 40%\r\n   operator note: call maintenance\r\n", 0,
       "<path> : kept, 2 lines after its first entry are no entries and are not in the result\n", true},
      {"text but not one entry", "2019-05-24T10:00:00\tservice started\tOK\r\n", 0,
       "<path> : kept, it has lines but not one entry\n", true},
      {"stamps that do not read", "24.05.2019\t25:61:00\tx\r\n2019-13-45\t10:00:00\ty\r\n", ExitStatus(-5),
       "<path> : 2 lines look like entries but their date or time could not be read, the first: "
       "\"24.05.2019\\t25:61:00\\tx\"\n" +
           unread,
       true},
      {"a mixture",
       "Event log\r\n" + entry + "note\r\n2019-05-24\t99:00:00\tlost\r\n" + entry +
           "24.05.2019\t10:61:00\tlost too\r\n",
       ExitStatus(-5),
       "<path> : 2 lines look like entries but their date or time could not be read, the first: "
       "\"2019-05-24\\t99:00:00\\tlost\"\n" +
           unread,
       true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TempDir dir;
    const std::string path = dir.Path("A/20190524.log");
    WriteFile(path, row.log);
    ProcessResult r = RunVintrelBinary({dir.root, "0", "20190524", "out.txt", "/delsource"});
    EXPECT_EQ(r.status, row.status) << r.out << r.err;
    std::string err = row.err;
    for (std::size_t at; (at = err.find("<path>")) != std::string::npos;) err.replace(at, 6, path);
    EXPECT_EQ(r.err, err);
    EXPECT_EQ(r.out.find("Deleting of " + path + " failed!\n") != std::string::npos, row.kept) << r.out;
    EXPECT_EQ(FileExists(path), row.kept);
    if (row.kept) {
      EXPECT_EQ(ReadFile(path), row.log);
    }
  }
}

// Without /delsource nothing is kept, so only what makes the result partial
// is told.
TEST(WholeRunEndToEndTest, UnreadStampsAreToldWithoutDelsourceToo) {
  TempDir dir;
  WriteFile(dir.Path("A/20190524.log"), "2019-05-24\t10:00:00,0\ta\r\nnote\r\n");
  WriteFile(dir.Path("B/20190524.log"), "2019-05-24\t11:00:00,0\tb\r\n2019-05-24\t11:00:60\tlost\r\n");
  ProcessResult r = RunVintrelBinary({dir.root, "0", "20190524", "out.txt"});
  EXPECT_EQ(r.status, ExitStatus(-5));
  EXPECT_EQ(r.err, dir.Path("B/20190524.log") +
                       " : 1 line looks like an entry but its date or time could not be read: "
                       "\"2019-05-24\\t11:00:60\\tlost\"\n");
  EXPECT_NE(r.out.find("-> Merge files...\n-> Skip duplicate lines...\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Not every logfile could be merged!\nError: -5\n"), std::string::npos) << r.out;
  EXPECT_EQ(ReadFile(dir.Path("out.bak")),
            kHeading + "A\t2019-05-24\t10:00:00,0\ta\r\nB\t2019-05-24\t11:00:00,0\tb\r\n");
}

// Logs written on Windows often begin with a byte-order mark: UTF-8 from an
// editor, UTF-16 little-endian from a PowerShell redirection.
TEST(WholeRunEndToEndTest, ByteOrderMarksLoseNoEntry) {
  TempDir dir;
  WriteFile(dir.Path("A/20190524.log"),
            "\xEF\xBB\xBF"
            "05/24/2019\t12:00:00\tfirst\r\n05/24/2019\t12:00:02\tthird\r\n");
  std::string utf16 = "\xFF\xFE";
  for (char c : std::string("05/24/2019\t12:00:01\tsecond \xE9\r\n")) {
    utf16 += c;
    utf16 += '\0';
  }
  WriteFile(dir.Path("B/20190524.log"), utf16);
  ProcessResult r = RunVintrelBinary({dir.root, "0", "20190524", "out.txt"}, {"LC_ALL=C"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::string entries =
      "A\t05/24/2019\t12:00:00\tfirst\r\n"
      "B\t05/24/2019\t12:00:01\tsecond \xC3\xA9\r\n"
      "A\t05/24/2019\t12:00:02\tthird\r\n";
  EXPECT_EQ(ReadFile(dir.Path("out.bak")), kHeading + entries);
  EXPECT_EQ(ReadFile(dir.Path("out.txt")), kReducedHeading + entries);
}

TEST(WholeRunEndToEndTest, FailedPhasesKeepEverySourceAndTheMergedFile) {
  TempDir dir;
  const std::string line = "2019-05-24\t10:00:00,0\ta\r\n";
  const std::string source = line + line;
  WriteFile(dir.Path("A/20190524.log"), source);

  // The output's folder is missing: the merge fails.
  ProcessResult missing = RunVintrelBinary({dir.root, "0", "20190524", "none/out.txt", "/delsource"});
  EXPECT_EQ(missing.status, ExitStatus(-3));
  // The path as the run made it: the base folder, then the name as given.
  EXPECT_EQ(missing.err, dir.Path() + "none/out.txt : path not found\n");
  EXPECT_EQ(ReadFile(dir.Path("A/20190524.log")), source);

  // An output named .bak is its own backup: the removal fails and the merged
  // file stays whole, so the source may go; its entries are in that file.
  ProcessResult own = RunVintrelBinary({dir.root, "0", "20190524", "out.bak", "/delsource"});
  EXPECT_EQ(own.status, ExitStatus(-4));
  EXPECT_EQ(own.err, "Renaming file failed!\n");
  EXPECT_EQ(ReadFile(dir.Path("out.bak")), kHeading + "A\t" + line + "A\t" + line);
  EXPECT_FALSE(FileExists(dir.Path("A/20190524.log")));
}

// The nightly run with /delsource merged three systems while the fourth's
// log was not to be had; the rerun by hand must add the fourth, not drop the
// three.
TEST(WholeRunEndToEndTest, RerunOfTheDayKeepsWhatOnlyTheEarlierResultHolds) {
  TempDir dir;
  const std::string logs[] = {"A", "B", "C", "D"};
  const auto writeLog = [&](int i) {
    WriteFile(dir.Path(logs[i] + "/20190524.log"), "2019-05-24\t1" + std::to_string(i) + ":00:00,0\t" + logs[i] +
                                                       "\r\n" + "2019-05-24\t2" + std::to_string(i) +
                                                       ":00:00,0\tsame\r\n");
  };
  for (int i = 0; i < 3; ++i) writeLog(i);
  ProcessResult first = RunVintrelBinary({dir.root, "0", "20190524", "out.txt", "/delsource"});
  ASSERT_EQ(first.status, 0) << first.out << first.err;
  writeLog(3);
  ASSERT_FALSE(FileExists(dir.Path("A/20190524.log")));
  const std::string whole = kHeading +
                            "A\t2019-05-24\t10:00:00,0\tA\r\nB\t2019-05-24\t11:00:00,0\tB\r\n"
                            "C\t2019-05-24\t12:00:00,0\tC\r\nD\t2019-05-24\t13:00:00,0\tD\r\n"
                            "A\t2019-05-24\t20:00:00,0\tsame\r\nB\t2019-05-24\t21:00:00,0\tsame\r\n"
                            "C\t2019-05-24\t22:00:00,0\tsame\r\nD\t2019-05-24\t23:00:00,0\tsame\r\n";
  // Again, and once more with the output as the only earlier file: the
  // systems that still have a log are taken from it, never twice.
  for (bool withBackup : {true, false}) {
    if (!withBackup) std::filesystem::remove(FsPath(dir.Path("out.bak")));
    ProcessResult r = RunVintrelBinary({dir.root, "0", "20190524", "out.txt"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(ReadFile(dir.Path("out.bak")), whole) << withBackup;
  }
}

// Another day's result, or a file that is none, at the output name is
// replaced as it always was: a nightly job with a fixed name goes on.
TEST(WholeRunEndToEndTest, OtherOutputIsReplacedWhole) {
  TempDir dir;
  WriteFile(dir.Path("A/20190523.log"), "2019-05-23\t10:00:00,0\told\r\n");
  WriteFile(dir.Path("B/20190524.log"), "2019-05-24\t10:00:00,0\tnew\r\n");
  ASSERT_EQ(RunVintrelBinary({dir.root, "0", "20190523", "out.txt"}).status, 0);
  ProcessResult r = RunVintrelBinary({dir.root, "0", "20190524", "out.txt"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(ReadFile(dir.Path("out.bak")), kHeading + "B\t2019-05-24\t10:00:00,0\tnew\r\n");
  WriteFile(dir.Path("out.txt"), "A\t2019-05-24\t09:00:00,0\tnot a result\r\n");
  std::filesystem::remove(FsPath(dir.Path("out.bak")));
  r = RunVintrelBinary({dir.root, "0", "20190524", "out.txt"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(ReadFile(dir.Path("out.bak")), kHeading + "B\t2019-05-24\t10:00:00,0\tnew\r\n");
}

// Under a locale that reads month first (cron's C locale), logs written day
// first still merge in the day's order.
TEST(WholeRunEndToEndTest, DayFirstDatesUnderAMonthFirstLocale) {
  TempDir dir;
  WriteFile(dir.Path("A/20190601.log"), "01.06.2019\t00:01:00,0\ta\r\n");
  WriteFile(dir.Path("B/20190601.log"), "31.05.2019\t23:59:00,0\tb\r\n");
  ProcessResult r = RunVintrelBinary({dir.root, "0", "20190601", "out.txt"}, {"LC_ALL=C"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(ReadFile(dir.Path("out.bak")),
            kHeading + "B\t31.05.2019\t23:59:00,0\tb\r\nA\t01.06.2019\t00:01:00,0\ta\r\n");
}

// A log its writer still holds open is skipped, and kept by /delsource.
TEST(WholeRunEndToEndTest, SourceHeldByItsWriterIsSkippedAndKept) {
  if (!kSeesWritersWithoutLocks) GTEST_SKIP() << "this build sees only writers that lock";
  TempDir dir;
  WriteFile(dir.Path("A/20190524.log"), "2019-05-24\t10:00:00,0\ta\r\n");
  WriteFile(dir.Path("B/20190524.log"), "2019-05-24\t09:00:00,0\tb\r\n");
  ProcessResult r;
  {
    const HeldForWriting writer(dir.Path("B/20190524.log"));
    ASSERT_TRUE(writer.ok());
    r = RunVintrelBinary({dir.root, "0", "20190524", "out.txt", "/delsource"});
  }
  // Partial: the result holds what could be read, and says so.
  EXPECT_EQ(r.status, ExitStatus(-5)) << r.out << r.err;
  EXPECT_NE(r.out.find("Not every logfile could be merged!\nError: -5\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.err, dir.Path("B/20190524.log") + " : file is in use\n" + dir.Path("B/20190524.log") +
                       " : kept, it could not be read\n");
  EXPECT_NE(r.out.find("Deleting of " + dir.Path("B/20190524.log") + " failed!\n"), std::string::npos) << r.out;
  EXPECT_FALSE(FileExists(dir.Path("A/20190524.log")));
  EXPECT_EQ(ReadFile(dir.Path("B/20190524.log")), "2019-05-24\t09:00:00,0\tb\r\n");
  EXPECT_EQ(ReadFile(dir.Path("out.bak")), kHeading + "A\t2019-05-24\t10:00:00,0\ta\r\n");
}

// Sources that are all in use have merged nothing: the run fails before it
// touches the result of an earlier run.
TEST(WholeRunEndToEndTest, NoSourceToOpenLeavesTheEarlierResult) {
  if (!kSeesWritersWithoutLocks) GTEST_SKIP() << "this build sees only writers that lock";
  TempDir dir;
  WriteFile(dir.Path("A/20190524.log"), "2019-05-24\t10:00:00,0\ta\r\n");
  ASSERT_EQ(RunVintrelBinary({dir.root, "0", "20190524", "out.txt"}).status, 0);
  const std::string result = ReadFile(dir.Path("out.txt"));
  const std::string backup = ReadFile(dir.Path("out.bak"));
  ProcessResult r;
  {
    const HeldForWriting writer(dir.Path("A/20190524.log"));
    ASSERT_TRUE(writer.ok());
    r = RunVintrelBinary({dir.root, "0", "20190524", "out.txt", "/delsource"});
  }
  EXPECT_EQ(r.status, ExitStatus(-3));
  EXPECT_EQ(r.err, dir.Path("A/20190524.log") + " : file is in use\n");
  EXPECT_NE(r.out.find("Filemerge error!\n"), std::string::npos) << r.out;
  EXPECT_EQ(ReadFile(dir.Path("out.txt")), result);
  EXPECT_EQ(ReadFile(dir.Path("out.bak")), backup);
  EXPECT_TRUE(FileExists(dir.Path("A/20190524.log")));
}

// Names as a listing gives them reach the system as they are: "SYS." and
// "SYS " are folders of their own beside "SYS" (Windows drops such a trailing
// dot or blank unless told not to), their logs are merged under their own
// names and deleted from where they are.
TEST(WholeRunEndToEndTest, NamesWithTrailingDotsAndBlanksAreTheirOwn) {
  TempDir dir;
  const std::string base = dir.Path("base");
  WriteFileExactly(base + "/SYS/20190524.log", "2019-05-24\t10:00:00,0\ta\r\n");
  WriteFileExactly(base + "/SYS./20190524.log", "2019-05-24\t11:00:00,0\tb\r\n");
  WriteFileExactly(base + "/SYS /20190524.log", "2019-05-24\t12:00:00,0\tc\r\n");
  ProcessResult r = RunVintrelBinary({base, "0", "20190524", "out.txt", "/delsource"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.out.find("Deleting of"), std::string::npos) << r.out;
  EXPECT_EQ(ReadFile(base + "/out.bak"), kHeading +
                                             "SYS\t2019-05-24\t10:00:00,0\ta\r\n"
                                             "SYS.\t2019-05-24\t11:00:00,0\tb\r\n"
                                             "SYS \t2019-05-24\t12:00:00,0\tc\r\n");
  // Emptied by the run; the test's own clean-up cannot reach these names on Windows.
  RemoveFolderExactly(base + "/SYS.");
  RemoveFolderExactly(base + "/SYS ");
}

// Console lines in a file or a pipe are UTF-8, whatever the console would
// show.
TEST(WholeRunEndToEndTest, LinesIntoAPipeAreUtf8) {
  TempDir dir;
  const std::string base = dir.Path("base");
  WriteFile(base + "/A/20190524.log", "2019-05-24\t10:00:00,0\ta\r\n");
  ProcessResult r = RunVintrelBinary({base, "0", "20190524", "n\xC3\xB6/\xE5\xB7\xA5.txt"});
  EXPECT_EQ(r.status, ExitStatus(-3));
  // The output name is shown as it was typed, behind the base folder.
  EXPECT_EQ(r.err, NativePath(base) + NativePath("/") + "n\xC3\xB6/\xE5\xB7\xA5.txt : path not found\n");
}

// The day's earlier result, wherever a run that died or failed left it (at
// the output, at the backup only, or a merged file at the output beside an
// older backup), survives a run that can open no source, and the next run
// carries over every entry that the sources no longer hold, once.
TEST(WholeRunEndToEndTest, EarlierResultIsKeptUntilEveryEntryIsCarriedOver) {
  const std::string oldA = "A\t2019-05-24\t08:00:00,0\told A\r\n";
  const std::string gone = "GONE\t2019-05-24\t09:30:00,0\tgone\r\n";
  const std::string extra = "X\t2019-05-24\t10:00:00,0\textra\r\n";
  const std::string newA = "A\t2019-05-24\t12:00:00,0\tnew A\r\n";
  struct Row {
    const char* name;
    std::string output;  // "" for none
    std::string backup;
    std::string log;  // A's log as the run finds it
    std::string merged;
  };
  const std::string bothA = "2019-05-24\t08:00:00,0\told A\r\n2019-05-24\t12:00:00,0\tnew A\r\n";
  const Row rows[] = {
      {"output only", kReducedHeading + oldA + gone, "", bothA, kHeading + oldA + gone + newA},
      {"backup only", "", kHeading + oldA + gone, bothA, kHeading + oldA + gone + newA},
      {"merged file at the output, older backup", kHeading + oldA + gone + extra, kHeading + oldA + gone, bothA,
       kHeading + oldA + gone + extra + newA},
      {"log written anew after it was deleted", kReducedHeading + oldA + gone, kHeading + oldA + gone,
       "2019-05-24\t12:00:00,0\tnew A\r\n", kHeading + oldA + gone + newA},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TempDir dir;
    if (!row.output.empty()) WriteFile(dir.Path("out.txt"), row.output);
    if (!row.backup.empty()) WriteFile(dir.Path("out.bak"), row.backup);
    WriteFile(dir.Path("A/20190524.log"), row.log);
    ProcessResult r;
    {
      platform::FileHandle held;
      ASSERT_EQ(platform::OpenExclusiveForReading(dir.Path("A/20190524.log"), held).status, platform::OpenStatus::kOk);
      const platform::OwnedFile writer(held);
      r = RunVintrelBinary({dir.root, "0", "20190524", "out.txt", "/delsource"});
    }
    EXPECT_EQ(r.status, ExitStatus(-3)) << r.out << r.err;
    EXPECT_EQ(ReadFile(dir.Path("out.txt")), row.output);
    EXPECT_EQ(ReadFile(dir.Path("out.bak")), row.backup);
    EXPECT_EQ(FileExists(dir.Path("out.txt")), !row.output.empty());

    r = RunVintrelBinary({dir.root, "0", "20190524", "out.txt", "/delsource"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(ReadFile(dir.Path("out.bak")), row.merged);
    EXPECT_FALSE(FileExists(dir.Path("A/20190524.log")));
  }
}

// An output named as its own backup cannot be backed up: the merged file
// stays at that name (-4, "Renaming file failed!"), and a second run, which
// finds it as the day's earlier result, replaces it whole, each entry once.
TEST(WholeRunEndToEndTest, OutputNamedAsItsOwnBackupKeepsTheMergedFile) {
  TempDir dir;
  WriteFile(dir.Path("A/20190524.log"), "2019-05-24\t10:00:00,0\ta\r\n");
  WriteFile(dir.Path("B/20190524.log"), "2019-05-24\t11:00:00,0\tb\r\n");
  const std::string merged = kHeading + "A\t2019-05-24\t10:00:00,0\ta\r\nB\t2019-05-24\t11:00:00,0\tb\r\n";
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    const ProcessResult r = RunVintrelBinary({dir.root, "0", "20190524", "merged.bak"});
    EXPECT_EQ(r.status, ExitStatus(-4)) << r.out << r.err;
    EXPECT_EQ(r.err, "Renaming file failed!\n");
    EXPECT_NE(r.out.find("Error while skipping duplicate lines!\n"), std::string::npos) << r.out;
    EXPECT_EQ(ReadFile(dir.Path("merged.bak")), merged);
  }
}

}  // namespace
}  // namespace vintrel::test
