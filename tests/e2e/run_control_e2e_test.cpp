// Runs the built program on small trees and checks what a user or script sees.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace vintrel::test {
namespace {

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
  for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"base"}, {"base", "0", "20190524"}}) {
    ProcessResult r = RunVintrelBinary(args);
    EXPECT_EQ(r.status, ExitStatus(-1));
    EXPECT_EQ(r.out, kUsage);
    EXPECT_EQ(r.err, "");
  }
}

TEST(RunControlEndToEndTest, BlankBaseFolderIsRejectedBeforeAnySearch) {
  for (const char* base : {"", "   ", " \t "}) {
    ProcessResult r = RunVintrelBinary({base, "0", "20190524", "out.txt"});
    EXPECT_EQ(r.status, ExitStatus(-2));
    EXPECT_EQ(r.out, "Base folder too short!\nError: -2\nPress any key\n");
    EXPECT_EQ(r.err, "");
  }
}

TEST(RunControlEndToEndTest, DayWithoutLogsIsAFailedMerge) {
  TempDir dir;
  MakeFolders(dir.Path("SYS-A/SUB"));
  MakeFolders(dir.Path("SYS-B"));
  WriteFile(dir.Path("SYS-A/20190523.log"), "x\r\n");
  ProcessResult r = RunVintrelBinary({"  " + dir.root + "  ", "0", "20190524", "out.txt", "/delsource"});
  EXPECT_EQ(r.status, ExitStatus(-3));
  EXPECT_EQ(r.out,
            "-> Search files...\n-> Search files...\n-> Search files...\n-> Search files...\n"
            "-> Merge files...\nFilemerge error!\nError: -3\nPress any key\n");
  EXPECT_EQ(r.err, "No logfiles to merge found!\n");
  EXPECT_FALSE(FileExists(dir.Path("out.txt")));
  EXPECT_TRUE(FileExists(dir.Path("SYS-A/20190523.log")));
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
