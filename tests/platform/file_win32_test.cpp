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

// A run that died with the reduced file half written (only a machine that
// stops can leave it, the system removes it otherwise) leaves it under its
// temporary name; the next run into the folder takes that name over.
TEST(UnnamedFileWin32Test, FileLeftByAStoppedMachineIsRemoved) {
  TempDir dir;
  const std::string left = dir.Path("~vintrel-reduced-file.tmp");
  WriteFile(left, "half a reduced file");
  FileHandle handle;
  ASSERT_TRUE(OpenUnnamedForWriting(dir.Path(), handle));
  OwnedFile file(handle);
  int errorCode = 0;
  ASSERT_TRUE(WriteBytesAt(file.Get(), 0, "reduced", 7, errorCode));
  ASSERT_TRUE(NameUnnamedFile(file.Get(), dir.Path("out.txt")));
  file = OwnedFile();
  EXPECT_EQ(ReadFile(dir.Path("out.txt")), "reduced");
  EXPECT_FALSE(FileExists(left));
}

}  // namespace
}  // namespace vintrel::platform
