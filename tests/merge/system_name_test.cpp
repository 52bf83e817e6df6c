/*
 * Checks how GetSystemName picks a system name from a log path under a layout parsed from
 * command-line text. Layout 0 takes the folder that holds the file, and gives an empty name for a
 * file at the root or with no folder. Layout 1 takes the part of the file name after the first
 * dash and its blanks. It keeps the whole stem when either side of that dash is empty, or when
 * there is no dash at all. A name over the platform limit gives an empty name.
 */
#include "merge/system_name.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/path.h"
#include "support/test_support.h"

namespace vintrel {
namespace {

TEST(GetSystemNameTest, FolderAndFileNameRules) {
  struct Row {
    std::string path;
    std::string layout;  // as the command line gives it
    std::string name;
  };
  // One character over MaxNameLength, so both layouts must give an empty name for it.
  const std::string too_long(platform::MaxNameLength() + 1, 'x');
  // "/" stands for the platform's separator.
  const std::vector<Row> rows = {
      {"/logs/SYS-A/20190524.log", "0", "SYS-A"},
      {"/logs/Plant 2/SYS-A/20190524.log", "0", "SYS-A"},
      {"/logs/20190524.log", "0", "logs"},
      {"/logs/20190524 - SYS-A.log", "0", "logs"},
      {"/20190524.log", "0", ""},
      {"20190524.log", "0", ""},
      {"", "0", ""},
      {"/logs/ SYS-A /20190524.log", "0", " SYS-A "},
      {"/logs/20190524 - SYS-A.log", "1", "SYS-A"},
      {"/logs/20190524-SYS-A.log", "1", "SYS-A"},
      {"/logs/20190524 - SYS-A - old.log", "1", "SYS-A - old"},
      {"/logs/SYS-A/20190524.log", "1", "20190524"},
      {"/logs/20190524-.log", "1", "20190524-"},
      {"/logs/20190524 - .log", "1", "20190524 - "},
      {"/logs/-SYS-A.log", "1", "-SYS-A"},
      {"/logs/20190524 - SYS-A.log", "2", "SYS-A"},
      {"/logs/20190524 - SYS-A.log", "-1", "SYS-A"},
      {"/logs/20190524 - SYS-A.log", " +1x", "SYS-A"},
      {"/logs/SYS-A/20190524 - x.log", "abc", "SYS-A"},  // no number reads as 0
      {"/logs/SYS-A/20190524 - x.log", "", "SYS-A"},
      {"/logs/" + too_long + ".log", "0", ""},
      {"/logs/" + too_long + ".log", "1", ""},
      // Deep folders: only each name on the way has a limit.
      {"/" + std::string(200, 'a') + "/" + std::string(200, 'b') + "/SYS-A/20190524.log", "0", "SYS-A"},
      {"/" + std::string(200, 'a') + "/" + std::string(200, 'b') + "/20190524 - SYS-A.log", "1", "SYS-A"},
  };
  for (const Row& row : rows) {
    // NativePath turns each "/" in the row into the platform separator, so one table serves every
    // system.
    const std::string path = test::NativePath(row.path);
    // Text with no number, or empty text, gives the folder layout. "2", "-1" and " +1x" all pick
    // the file-name rule in the rows above.
    EXPECT_EQ(GetSystemName(path, ParseLogfileNameType(row.layout)), row.name) << path << " layout " << row.layout;
  }
#ifdef _WIN32
  // On Windows both separators split a path, and a drive root has no folder name.
  EXPECT_EQ(GetSystemName("D:\\logs\\SYS-A\\20190524.log", LogfileNameType::kFolderPerSystem), "SYS-A");
  EXPECT_EQ(GetSystemName("D:/logs/SYS-A/20190524.log", LogfileNameType::kFolderPerSystem), "SYS-A");
  EXPECT_EQ(GetSystemName("D:\\20190524.log", LogfileNameType::kFolderPerSystem), "");
  EXPECT_EQ(GetSystemName("D:\\logs\\20190524 - SYS-A.log", LogfileNameType::kSystemInFileName), "SYS-A");
#else
  // Only "/" separates here.
  EXPECT_EQ(GetSystemName("/logs/SYS\\A/20190524.log", LogfileNameType::kFolderPerSystem),
            "SYS\\A");  // a backslash is part of the name
#endif
}

}  // namespace
}  // namespace vintrel
