#include "app/report.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

namespace vintrel {
namespace {

FileFailure Failure(FileFailure::Kind kind, const std::string& path, platform::OpenStatus reason, int errorCode) {
  FileFailure failure;
  failure.kind = kind;
  failure.path = path;
  failure.reason = reason;
  failure.errorCode = errorCode;
  return failure;
}

TEST(ReportTest, FailureLinesWordForWord) {
  using Kind = FileFailure::Kind;
  using platform::OpenStatus;
  struct Row {
    FileFailure failure;
    std::string line;
  };
  const std::vector<Row> rows = {
      {Failure(Kind::kOpen, "logs/a.log", OpenStatus::kFileNotFound, ENOENT), "logs/a.log : file not found"},
      {Failure(Kind::kOpen, "b", OpenStatus::kInUse, EWOULDBLOCK), "b : file is in use"},
      {Failure(Kind::kOpen, "m.txt", OpenStatus::kLink, 0), "m.txt : file is a link"},
      {Failure(Kind::kOpen, "logs/up", OpenStatus::kForeignLink, 0), "logs/up : link of another account"},
      {Failure(Kind::kOpen, "b", OpenStatus::kOk, 0), "b : "},
      {Failure(Kind::kOpen, "b", OpenStatus::kOther, 0), "b : "},
      {Failure(Kind::kTooLarge, "/out/a.txt", OpenStatus::kOk, 0), "Error while writing /out/a.txt : file too large"},
      {Failure(Kind::kRead, "b.bak", OpenStatus::kOk, 0), "Error while reading b.bak : "},
  };
  for (const Row& row : rows) {
    testing::internal::CaptureStderr();
    SayFailures({row.failure});
    EXPECT_EQ(testing::internal::GetCapturedStderr(), row.line + "\n");
  }
  // Another cause is told in the platform's own words, cut to 254 bytes.
  const FileFailure other = Failure(Kind::kOpen, "x", OpenStatus::kOther, EIO);
  EXPECT_FALSE(Describe(other).empty());
  EXPECT_LE(Describe(other).size(), 254u);
}

}  // namespace
}  // namespace vintrel
