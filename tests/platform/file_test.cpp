/*
 * Exercises the portable file layer, each test inside its own TempDir. It covers staged new files,
 * replaceability checks, scratch files, positioned and multi-span I/O, rename with replacement,
 * file identity, stamped removal below a folder, and folder holds. A staged file goes through
 * CreateNewFile, then writes, then PlaceNewFile if it is to be kept. Its OwnedFile is then closed,
 * and ForgetNewFile comes last. Outcomes are checked through the test helpers and through Names,
 * which lists what is left in a folder.
 */
#include "platform/file.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace vintrel::platform {
namespace {

using test::FileExists;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// Lists the bare names in a folder, sorted, because directory_iterator gives no fixed order.
std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(test::FsPath(folder))) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A new file stands at its name only once it is placed, replacing what was
// there; given up, or not placeable, it leaves every name as it was. A name
// left at its temporary name by a run that died is taken over.
TEST(NewFileTest, PlacedWholeOrNotAtAll) {
  TempDir dir;
  WriteFile(dir.Path("taken.txt"), "other");
  // A stale file already sits at the temporary name; CreateNewFile must still succeed over it, and
  // the final listing shows it gone.
  WriteFile(dir.Path("~new.tmp"), "left by a run that died");
  // A folder at the target name cannot be replaced by a file, so its row expects placing to fail.
  test::MakeFolders(dir.Path("folder.txt"));
  struct Row {
    const char* name;  // "" for none: given up
    bool placed;
  };
  // Rows cover a fresh name, an existing file that gets replaced, a folder that refuses, and an
  // empty name for a file that is never placed.
  const Row rows[] = {{"result.txt", true}, {"taken.txt", true}, {"folder.txt", false}, {"", false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FileHandle handle;
    NewFileName name;
    // Every row reuses "~new.tmp". This works because the previous row closed and forgot its file.
    ASSERT_EQ(CreateNewFile(dir.Path(), "~new.tmp", FileAccess{}, handle, name).status, OpenStatus::kOk);
    OwnedFile file(handle);
    int errorCode = 0;
    const std::string text = std::string("new ") + row.name;
    ASSERT_TRUE(WriteBytesAt(file.Get(), 0, text.data(), text.size(), errorCode));
    if (*row.name != '\0') {
      EXPECT_EQ(PlaceNewFile(file.Get(), name, dir.Path(row.name), true).status == OpenStatus::kOk, row.placed);
    }
    // The handle is closed before ForgetNewFile, the order each row keeps.
    file = OwnedFile();
    ForgetNewFile(name);
  }
  EXPECT_EQ(ReadFile(dir.Path("result.txt")), "new result.txt");
  EXPECT_EQ(ReadFile(dir.Path("taken.txt")), "new taken.txt");
  // No temporary name survives: only the placed files and the untouched folder remain.
  EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"folder.txt", "result.txt", "taken.txt"}));
}

// What keeps a file from being replaced is told before anything changes.
TEST(NewFileTest, ReplaceableTellsWhatWouldStopIt) {
  TempDir dir;
  WriteFile(dir.Path("plain.txt"), "x");
  test::MakeFolders(dir.Path("folder.txt"));
  // A missing target counts as replaceable, since nothing would stop a new file from taking the
  // name.
  EXPECT_EQ(CheckReplaceable(dir.Path("missing.txt")).status, OpenStatus::kOk);
  EXPECT_EQ(CheckReplaceable(dir.Path("plain.txt")).status, OpenStatus::kOk);
  EXPECT_NE(CheckReplaceable(dir.Path("folder.txt")).status, OpenStatus::kOk);
  FileHandle held;
  ASSERT_EQ(OpenExclusiveForReading(dir.Path("plain.txt"), held).status, OpenStatus::kOk);
  OwnedFile holder(held);
  // An exclusive open for reading elsewhere makes the file report kInUse rather than a general
  // failure.
  EXPECT_EQ(CheckReplaceable(dir.Path("plain.txt")).status, OpenStatus::kInUse);
  holder = OwnedFile();
  // The check changed nothing on disk.
  EXPECT_EQ(ReadFile(dir.Path("plain.txt")), "x");
}

TEST(ScratchFileTest, ReadsBackWhatWasWrittenAndLeavesNothing) {
  TempDir dir;
  std::vector<OwnedFile> files;
  // Three scratch files are open at once in one folder. Each reads back only its own text, so they
  // do not share storage.
  for (int i = 0; i < 3; ++i) {
    FileHandle handle;
    int errorCode = 0;
    ASSERT_TRUE(OpenScratchFile(dir.Path(), handle, FileAccess{}, errorCode)) << errorCode;
    files.emplace_back(handle);
    const std::string text = "part " + std::to_string(i);
    ASSERT_TRUE(WriteBytesAt(handle, 0, text.data(), text.size(), errorCode));
  }
  for (int i = 0; i < 3; ++i) {
    // Six bytes is exactly the length of "part 0" to "part 2", so ReadExactlyAt must fill the
    // buffer.
    char back[6] = {};
    int errorCode = 0;
    ASSERT_TRUE(ReadExactlyAt(files[static_cast<std::size_t>(i)].Get(), 0, back, sizeof back, errorCode));
    EXPECT_EQ(std::string(back, sizeof back), "part " + std::to_string(i));
  }
  files.clear();
  // Once the handles are closed, the scratch files leave no names behind.
  EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{});
  FileHandle handle;
  int errorCode = 0;
  // A scratch file in a missing folder fails with a nonzero error code.
  EXPECT_FALSE(OpenScratchFile(dir.Path("missing"), handle, FileAccess{}, errorCode));
  EXPECT_NE(errorCode, 0);
}

TEST(WriteSpansTest, WritesEverySpanInOrderAtTheOffset) {
  TempDir dir;
  FileHandle handle;
  int errorCode = 0;
  ASSERT_TRUE(OpenScratchFile(dir.Path(), handle, FileAccess{}, errorCode)) << errorCode;
  OwnedFile file(handle);
  // More spans than one call of the system takes, empty ones among them.
  std::vector<std::string> texts;
  // Lengths cycle from 1 to 50 and letters from a to z; each i with i % 9 == 4 is empty. For
  // example, i = 4 is empty and i = 5 is six 'f' characters.
  for (int i = 0; i < 300; ++i)
    texts.push_back(i % 9 == 4 ? std::string()
                               : std::string(static_cast<std::size_t>(i % 50 + 1), static_cast<char>('a' + i % 26)));
  std::vector<ByteSpan> spans;
  std::string expected = "head";
  for (const std::string& text : texts) {
    spans.push_back(ByteSpan{text.data(), text.size()});
    expected += text;
  }
  // "head" goes first so the spans written at offset 4 show the offset is honoured.
  ASSERT_TRUE(WriteBytesAt(handle, 0, "head", 4, errorCode));
  ASSERT_TRUE(WriteSpansAt(handle, 4, spans.data(), spans.size(), errorCode)) << errorCode;
  std::string back(expected.size(), '\0');
  ASSERT_TRUE(ReadExactlyAt(handle, 0, back.data(), back.size(), errorCode));
  EXPECT_EQ(back, expected);
  char more = 0;
  // Reading at the expected end returns 0 bytes, so nothing was written past the last span.
  EXPECT_EQ(ReadBytesAt(handle, expected.size(), &more, 1, errorCode), 0);
}

TEST(RenameReplacingTest, MovesAndReplaces) {
  TempDir dir;
  const std::string from = dir.Path("day.log");
  const std::string to = dir.Path("day.bak");
  WriteFile(from, "merged");
  WriteFile(to, "older backup");
  int errorCode = 0;
  // The existing backup is replaced, not kept.
  ASSERT_TRUE(RenameReplacing(from, to, &errorCode)) << errorCode;
  EXPECT_FALSE(FileExists(from));
  EXPECT_EQ(ReadFile(to), "merged");

  // Nothing to move.
  errorCode = 0;
  // The source is gone after the first move, so a second move must fail.
  EXPECT_FALSE(RenameReplacing(from, to, &errorCode));
  EXPECT_NE(errorCode, 0);
  EXPECT_EQ(ReadFile(to), "merged");

  // A file cannot be moved onto itself, nor onto another name of itself.
  std::filesystem::create_hard_link(test::FsPath(to), test::FsPath(dir.Path("alias")));
  for (const std::string& target : {to, dir.Path("alias")}) {
    errorCode = 0;
    EXPECT_FALSE(RenameReplacing(to, target, &errorCode)) << target;
    EXPECT_NE(errorCode, 0);
  }
  EXPECT_EQ(ReadFile(to), "merged");
}

TEST(FileIdentityTest, SameFile) {
  TempDir dir;
  const std::string path = dir.Path("a.log");
  WriteFile(path, "x");
  WriteFile(dir.Path("b.log"), "x");
  // Redundant "." and separators still name the same file.
  EXPECT_TRUE(SameFile(path, dir.root + "/.//a.log"));
  EXPECT_FALSE(SameFile(path, dir.Path("b.log")));
  EXPECT_FALSE(SameFile(path, dir.Path("missing")));
  // Two missing paths are not the same file.
  EXPECT_FALSE(SameFile(dir.Path("missing"), dir.Path("missing")));
}

// A file goes only from the folder's own tree, and only as it was stamped.
TEST(RemoveFileBelowTest, RemovesOnlyTheStampedFileInTheTree) {
  TempDir dir;
  const std::string base = dir.Path("base");
  const std::string deep_path = dir.Path("base/SYS/day.log");
  const std::string top_path = dir.Path("base/top.log");
  const std::string outside_path = dir.Path("outside.log");
  for (const std::string& path : {deep_path, top_path, outside_path}) WriteFile(path, "x");
  FileStamp deep, top, outside;
  ASSERT_TRUE(StampFile(deep_path, deep));
  ASSERT_TRUE(StampFile(top_path, top));
  ASSERT_TRUE(StampFile(outside_path, outside));

  // A file outside the base folder is refused with kNotBelow before any stamp is compared.
  EXPECT_EQ(RemoveFileBelow(base, outside_path, outside).status, RemoveStatus::kNotBelow);
  EXPECT_EQ(RemoveFileBelow(base, deep_path, top).status, RemoveStatus::kChanged);  // another file's stamp
  // Rewriting the file makes its earlier stamp stale.
  WriteFile(top_path, "grown");
  EXPECT_EQ(RemoveFileBelow(base, top_path, top).status, RemoveStatus::kChanged);  // changed since
  // None of the refused calls removed anything.
  for (const std::string& path : {deep_path, top_path, outside_path}) EXPECT_TRUE(FileExists(path)) << path;

  // A base written with a trailing separator still matches, and a file in a subfolder counts as
  // below it.
  EXPECT_EQ(RemoveFileBelow(dir.Path("base/"), deep_path, deep).status, RemoveStatus::kRemoved);
  EXPECT_FALSE(FileExists(deep_path));
  const RemoveResult gone = RemoveFileBelow(base, deep_path, deep);
  // Removing a file that is already gone reports kFailed, with kFileNotFound as the reason.
  EXPECT_EQ(gone.status, RemoveStatus::kFailed);
  EXPECT_EQ(gone.reason, OpenStatus::kFileNotFound);
}

// Runs under two spellings of one folder take turns: a hold taken through
// one keeps the other waiting until it is given up.
TEST(FolderHoldTest, TwoSpellingsOfOneFolderShareTheHold) {
  TempDir dir;
  const std::string folder = dir.Path("a folder with a long name");
  test::MakeFolders(folder);
  const std::string other = test::OtherSpellingOf(folder);
  // OtherSpellingOf gives an empty string when the system offers no second spelling.
  if (other.empty()) GTEST_SKIP() << "no second spelling of a folder here";

  FolderHold first;
  int errorCode = 0;
  ASSERT_EQ(TryHoldFolder(folder, first, errorCode), HoldStatus::kHeld) << errorCode;
  // A hold belongs to the thread that took it on some systems: the second
  // run is played by another thread.
  HoldStatus status = HoldStatus::kFailed;
  std::thread second([&] {
    FolderHold hold;
    int error = 0;
    status = TryHoldFolder(other, hold, error);
    // The second run releases its hold even when it got kBusy.
    ReleaseFolder(hold);
  });
  // join orders the thread's write to status before the check below.
  second.join();
  EXPECT_EQ(status, HoldStatus::kBusy);
  ReleaseFolder(first);

  FolderHold again;
  // Once the first hold is released, the other spelling can take the hold.
  EXPECT_EQ(TryHoldFolder(other, again, errorCode), HoldStatus::kHeld);
  ReleaseFolder(again);
  // A missing folder reports kMissing, not a failure or a busy hold.
  EXPECT_EQ(TryHoldFolder(dir.Path("missing"), again, errorCode), HoldStatus::kMissing);
}

}  // namespace
}  // namespace vintrel::platform
