#include <gtest/gtest.h>

#include <string>

#include "platform/file.h"
#include "support/test_support.h"

namespace vintrel::platform {
namespace {

using test::FileExists;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// A new file is marked for deletion until it is placed: the system removes
// it with the run. Only a machine that stops in between can leave it under
// its temporary name; the next run into the folder takes that name over.
TEST(NewFileWin32Test, GoneWithTheRunUnlessPlaced) {
  TempDir dir;
  const std::string left = dir.Path("~vintrel-reduced-file.tmp");
  WriteFile(left, "half a reduced file");
  FileHandle handle;
  NewFileName name;
  ASSERT_EQ(CreateNewFile(dir.Path(), "~vintrel-reduced-file.tmp", FileAccess{}, handle, name).status, OpenStatus::kOk);
  OwnedFile file(handle);
  int errorCode = 0;
  ASSERT_TRUE(WriteBytesAt(file.Get(), 0, "reduced", 7, errorCode));
  file = OwnedFile();
  EXPECT_FALSE(FileExists(left));
  ASSERT_EQ(CreateNewFile(dir.Path(), "~vintrel-reduced-file.tmp", FileAccess{}, handle, name).status, OpenStatus::kOk);
  file = OwnedFile(handle);
  ASSERT_TRUE(WriteBytesAt(file.Get(), 0, "reduced", 7, errorCode));
  ASSERT_EQ(PlaceNewFile(file.Get(), name, dir.Path("out.txt"), false).status, OpenStatus::kOk);
  file = OwnedFile();
  EXPECT_EQ(ReadFile(dir.Path("out.txt")), "reduced");
  EXPECT_FALSE(FileExists(left));
}

}  // namespace
}  // namespace vintrel::platform
