#include "merge/system_name.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace vintrel {
namespace {

TEST(GetSystemNameTest, FolderAndFileNameRules) {
  struct Row {
    std::string path;
    int32_t layout;
    std::string name;
  };
  const std::vector<Row> rows = {
      {"/logs/SYS-A/20190524.log", 0, "SYS-A"},
      {"/logs/Plant 2/SYS-A/20190524.log", 0, "SYS-A"},
      {"/logs/20190524.log", 0, "logs"},
      {"/logs/20190524 - SYS-A.log", 0, "logs"},
      {"/20190524.log", 0, ""},
      {"20190524.log", 0, ""},
      {"", 0, ""},
      {"/logs/ SYS-A /20190524.log", 0, " SYS-A "},
      {"/logs/20190524 - SYS-A.log", 1, "SYS-A"},
      {"/logs/20190524-SYS-A.log", 1, "SYS-A"},
      {"/logs/20190524 - SYS-A - old.log", 1, "SYS-A - old"},
      {"/logs/SYS-A/20190524.log", 1, "20190524"},
      {"/logs/20190524-.log", 1, "20190524-"},
      {"/logs/20190524 - .log", 1, "20190524 - "},
      {"/logs/-SYS-A.log", 1, "-SYS-A"},
      {"/logs/20190524 - SYS-A.log", 2, "SYS-A"},
      {"/logs/20190524 - SYS-A.log", -1, "SYS-A"},
      {"/logs/" + std::string(256, 'x') + ".log", 0, ""},
      {"/logs/" + std::string(256, 'x') + ".log", 1, ""},
      // Deep folders: only each name on the way has a limit.
      {"/" + std::string(200, 'a') + "/" + std::string(200, 'b') + "/SYS-A/20190524.log", 0, "SYS-A"},
      {"/" + std::string(200, 'a') + "/" + std::string(200, 'b') + "/20190524 - SYS-A.log", 1, "SYS-A"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(GetSystemName(row.path, row.layout), row.name)
        << row.path << " layout " << row.layout;
  }
}

}  // namespace
}  // namespace vintrel
