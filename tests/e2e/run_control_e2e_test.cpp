// Runs the built program on small trees and checks what a user or script sees.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace vintrel::test {
namespace {

// The whole text the program prints on standard output when the command line is too short or is
// not a help or version request; the tests compare it byte for byte, so any change to the wording
// must be made here too.
const char kUsage[] =
    "Merges logfiles to one logfile which includes all entries.\n"
    "\n"
    "Vintrel <BaseFolder> <LogfileNameType> <FilterDate> <OutputFileName> [/delsource] [/show]\n"
    "\n"
    "    BaseFolder      : Base folder where the logfiles are\n"
    "    LogfileNameType : 0: <Base Folder>\\<System Name>\\<Date>.log\n"
    "                      1: <Base Folder>\\<Date> - <System Name>.log\n"
    "    FilterDate      : YYYYMMDD\n"
    "    OutputFileName  : FileName of merged logfiles\n"
    "    /delsource      : Deletes source files after merge \n"
    "    /show           : Opens logfile in text editor\n";

TEST(RunControlEndToEndTest, TooFewArgumentsShowUsage) {
  // No arguments, one, and three: each is short of the four the usage names, and each must end
  // with status ExitStatus(-1), the usage on standard output and nothing on standard error.
  for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"base"}, {"base", "0", "20190524"}}) {
    ProcessResult r = RunVintrelBinary(args);
    EXPECT_EQ(r.status, ExitStatus(-1));
    EXPECT_EQ(r.out, kUsage);
    EXPECT_EQ(r.err, "");
  }
}

// What a user types first: asked-for help and version are answers (status
// 0, standard output); anything else short is a mistake.
TEST(RunControlEndToEndTest, HelpAndVersionAreAnswers) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out;
  };
  // Help and version count only when they are the sole argument and spelled exactly: "--Help" and
  // "-v" differ by case alone, and "--version" or "--help" with more arguments falls back to the
  // short-command-line rule.
  const std::vector<Case> cases = {
      {{"--version"}, 0, "vintrel 2.3.1\n"},
      {{"-V"}, 0, "vintrel 2.3.1\n"},
      {{"--help"}, 0, kUsage},
      {{"-h"}, 0, kUsage},
      {{"/?"}, 0, kUsage},
      {{"--Help"}, ExitStatus(-1), kUsage},
      {{"-v"}, ExitStatus(-1), kUsage},
      {{"--version", "0"}, ExitStatus(-1), kUsage},
      {{"--help", "0", "20190524"}, ExitStatus(-1), kUsage},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front());
    ProcessResult r = RunVintrelBinary(c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, "");
  }
}

TEST(RunControlEndToEndTest, UnreadableMemoryLimitIsAWrongCommandLine) {
  // Each value breaks the accepted form in one way: a letter that is no unit, zero, a sign, a
  // fraction, a leading blank, a blank before the unit, and a unit outside the listed ones.
  for (const char* value : {"12X", "0", "-5M", "1.5G", " 64M", "64 MB", "1TB"}) {
    TempDir dir;
    WriteFile(dir.Path("SYS-A/20190524.log"), "24.05.2019\t10:00:00,0\tx\r\n");
    ProcessResult r = RunVintrelBinary({dir.root, "0", "20190524", "out.txt", "/delsource"},
                                       {std::string("VINTREL_MEMORY_LIMIT=") + value});
    EXPECT_EQ(r.status, ExitStatus(-1)) << value;
    EXPECT_EQ(r.out, "") << value;
    EXPECT_EQ(r.err, std::string("VINTREL_MEMORY_LIMIT=") + value +
                         " : not a size in bytes (a whole number, or one with K, KB, KiB, M, MB, MiB, G, GB or GiB)\n");
    // The limit is rejected before any file is touched: no output appears, and the source stays
    // although /delsource is given.
    EXPECT_FALSE(FileExists(dir.Path("out.txt"))) << value;
    EXPECT_TRUE(FileExists(dir.Path("SYS-A/20190524.log"))) << value;
  }
}

TEST(RunControlEndToEndTest, MemoryLimitChangesNoFileAndNoLine) {
  // Far more distinct lines than 4 KiB of index hold, many of them repeated.
  std::string a;
  std::string b;
  // Turns k into a time of 10:MM:SS whose minutes and seconds both run from 10 to 59, so each part
  // has two digits; for example, k = 1234 gives 10:34:44.
  const auto stamp = [](int k) {
    return "24.05.2019\t10:" + std::to_string(10 + k / 50 % 50) + ":" + std::to_string(10 + k % 50) + ",0\t";
  };
  // a has 1200 distinct lines and b has 1700, each met two or three times in 3000; a's lines carry
  // a blank before the line end, so no line of a equals a line of b.
  for (int i = 0; i < 3000; ++i) {
    a += stamp(i % 1200) + "event " + std::to_string(i % 1200) + " \r\n";
    b += stamp(i % 1700) + "event " + std::to_string(i % 1700) + "\r\n";
  }
  std::string expectedOut;
  std::string expectedReduced;
  std::string expectedMerged;
  // A limit below what the search needs is raised to that.
  for (const char* value : {"", "4K", "64k", "1G", "256MB", "1"}) {
    TempDir dir;
    WriteFile(dir.Path("SYS-A/20190524.log"), a);
    WriteFile(dir.Path("SYS-B/20190524.log"), b);
    ProcessResult r =
        RunVintrelBinary({dir.root, "0", "20190524", "out.txt"}, {std::string("VINTREL_MEMORY_LIMIT=") + value});
    EXPECT_EQ(r.status, 0) << value;
    EXPECT_EQ(r.err, "") << value;
    // The first value, the empty one, sets the expected console output and files; every later
    // limit must reproduce them exactly.
    if (expectedOut.empty()) {
      expectedOut = r.out;
      expectedReduced = ReadFile(dir.Path("out.txt"));
      expectedMerged = ReadFile(dir.Path("out.bak"));
      // The reduced file must be clearly smaller than the merged one, which shows the repeats were
      // in fact dropped under the first value.
      ASSERT_LT(expectedReduced.size(), expectedMerged.size() * 2 / 3);
      continue;
    }
    EXPECT_EQ(r.out, expectedOut) << value;
    EXPECT_EQ(ReadFile(dir.Path("out.txt")), expectedReduced) << value;
    EXPECT_EQ(ReadFile(dir.Path("out.bak")), expectedMerged) << value;
    // No scratch file is left.
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(FsPath(dir.root))) ++entries;
    // The four entries are SYS-A, SYS-B, out.txt and out.bak: without /delsource both sources
    // stay, and any fifth entry would be a leftover.
    EXPECT_EQ(entries, 4u) << value;
  }
}

TEST(RunControlEndToEndTest, BlankBaseFolderIsRejectedBeforeAnySearch) {
  // Bases made only of blanks fail with -2 before the search starts, so no "Search files" line may
  // appear.
  for (const char* base : {"", "   ", " \t "}) {
    ProcessResult r = RunVintrelBinary({base, "0", "20190524", "out.txt"});
    EXPECT_EQ(r.status, ExitStatus(-2));
    EXPECT_EQ(r.out, "Base folder too short!\nError: -2\n");
    EXPECT_EQ(r.err, "");
  }
}

TEST(RunControlEndToEndTest, DayWithoutLogsIsAFailedMerge) {
  TempDir dir;
  MakeFolders(dir.Path("SYS-A/SUB"));
  MakeFolders(dir.Path("SYS-B"));
  WriteFile(dir.Path("SYS-A/20190523.log"), "x\r\n");
  // The blanks around the base are trimmed and the folder is still searched; only another day's
  // log is there, so nothing matches, the run fails with -3 and that log is kept.
  ProcessResult r = RunVintrelBinary({"  " + dir.root + "  ", "0", "20190524", "out.txt", "/delsource"});
  EXPECT_EQ(r.status, ExitStatus(-3));
  EXPECT_EQ(r.out,
            "-> Search files...\n-> Search files...\n-> Search files...\n-> Search files...\n"
            "-> Merge files...\nFilemerge error!\nError: -3\n");
  EXPECT_EQ(r.err, "No logfiles to merge found!\n");
  EXPECT_FALSE(FileExists(dir.Path("out.txt")));
  EXPECT_TRUE(FileExists(dir.Path("SYS-A/20190523.log")));
}

// A mistyped base folder is named before the merge finds nothing in it.
TEST(RunControlEndToEndTest, UnlistableBaseFolderIsTold) {
  TempDir dir;
  WriteFile(dir.Path("file"), "x\r\n");
  // A missing path and a path to a plain file both get the same "path not found" line on standard
  // error, ahead of the no-logfiles message.
  for (const std::string& base : {dir.Path("missing"), dir.Path("file")}) {
    ProcessResult r = RunVintrelBinary({base, "0", "20190524", "out.txt"});
    EXPECT_EQ(r.status, ExitStatus(-3));
    EXPECT_EQ(r.err, base + " : path not found\nNo logfiles to merge found!\n");
  }
}

// An output named by a full path is written there, not below the base folder.
TEST(RunControlEndToEndTest, FullOutputPathIsUsedAsGiven) {
  TempDir dir;
  WriteFile(dir.Path("logs/A/20190524.log"), "2019-05-24\t10:00:00,0\ta\r\n");
  MakeFolders(dir.Path("out"));
  ProcessResult r = RunVintrelBinary({dir.Path("logs"), "0", "20190524", dir.Path("out/day.txt")});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(ReadFile(dir.Path("out/day.bak")), kHeading + "A\t2019-05-24\t10:00:00,0\ta\r\n");
  EXPECT_TRUE(FileExists(dir.Path("out/day.txt")));
  EXPECT_FALSE(FileExists(dir.Path("logs/day.txt")));
}

// A layout number other than the two is no error, but it is told which
// layout it stands for; text that is no number is layout 0, as always.
TEST(RunControlEndToEndTest, OtherLayoutNumbersAreTold) {
  struct Row {
    const char* layout;
    std::string err;
    std::string system;
  };
  // "7" and "-1" are read as layout 1 with a note; " 1x" is read as 1 without a note; "abc" is
  // read as 0. The system column shows which layout was used: the folder name A under layout 0,
  // and 20190524 under layout 1.
  const Row rows[] = {
      {"7", "layout 7 is read as layout 1\n", "20190524"},
      {"-1", "layout -1 is read as layout 1\n", "20190524"},
      {" 1x", "", "20190524"},
      {"abc", "", "A"},
  };
  for (const Row& row : rows) {
    TempDir dir;
    WriteFile(dir.Path("A/20190524.log"), "2019-05-24\t10:00:00,0\ta\r\n");
    ProcessResult r = RunVintrelBinary({dir.root, row.layout, "20190524", "out.txt"});
    EXPECT_EQ(r.status, 0) << row.layout;
    EXPECT_EQ(r.err, row.err) << row.layout;
    EXPECT_EQ(ReadFile(dir.Path("out.bak")), kHeading + row.system + "\t2019-05-24\t10:00:00,0\ta\r\n") << row.layout;
  }
}

TEST(RunControlEndToEndTest, FailedMergeKeepsEverySourceEvenWithDelsource) {
  TempDir dir;
  WriteFile(dir.Path("SYS-A/20190524.log"), "24.05.2019\t10:00:00,0\tx\r\n");
  // A folder where the output should go makes the merge fail.
  MakeFolders(dir.Path("out.txt"));
  ProcessResult r = RunVintrelBinary({dir.root, "0", "20190524", "out.txt", "/DelSource"});
  EXPECT_EQ(r.status, ExitStatus(-3));
  EXPECT_TRUE(FileExists(dir.Path("SYS-A/20190524.log")));
  EXPECT_EQ(r.out.find("Deleting of"), std::string::npos);
}

}  // namespace
}  // namespace vintrel::test
