/*
 * Pins down, word for word, the messages that SayFailures, SayUnreadStamps and SayDeletingFailed
 * print. Each row is captured on its own from the standard streams it writes to.
 */
#include "app/report.h"

#include "merge/merge.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

namespace vintrel {
namespace {

// Builds a FileFailure field by field for the table rows below.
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
  // Open failures print only the path and the reason. An OpenStatus with no words of its own and
  // errorCode 0 leaves nothing after the colon, and so does a read failure.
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
    // Captured per row, so each comparison sees only that failure's line.
    testing::internal::CaptureStderr();
    SayFailures({row.failure});
    EXPECT_EQ(testing::internal::GetCapturedStderr(), row.line + "\n");
  }
  // Another cause is told in the platform's own words, cut to 254 bytes.
  const FileFailure other = Failure(Kind::kOpen, "x", OpenStatus::kOther, EIO);
  // Only non-emptiness and length are checked, since the text for EIO comes from the platform.
  EXPECT_FALSE(Describe(other).empty());
  EXPECT_LE(Describe(other).size(), 254u);
}

// The first unread stamp is shown on one console line: TAB and NUL as \t and
// \0, cut to 80 bytes where a character ends.
TEST(ReportTest, UnreadStampsWordForWord) {
  struct Row {
    uint64_t count;
    std::string first;
    std::string line;
  };
  // A tab between date and time, followed by non-ASCII bytes that must pass through unescaped.
  const std::string greek = "24/5/2019\t2:03:27 \xCE\xBC.\xCE\xBC.";
  // 79 bytes leave room for exactly one more byte under the 80-byte cut, so a two-byte escape or
  // character is dropped and a plain letter is kept.
  const std::string x79(79, 'x');
  // A count of 1 switches to the singular wording without "the first". The NUL row is split into
  // separate literals so that a \0 is not read together with the digit after it as one octal
  // escape. It also gets an explicit length of 7, because the text holds NUL bytes.
  const std::vector<Row> rows = {
      {120, greek,
       "a.log : 120 lines look like entries but their date or time could not be read, the first: "
       "\"24/5/2019\\t2:03:27 \xCE\xBC.\xCE\xBC.\""},
      {1, "2019-05-24\t99:00:00\tx",
       "a.log : 1 line looks like an entry but its date or time could not be read: \"2019-05-24\\t99:00:00\\tx\""},
      {2,
       std::string("2\0"
                   "4\0\t\0"
                   "1",
                   7),
       "a.log : 2 lines look like entries but their date or time could not "
       "be read, the first: \"2\\04\\0\\t\\01\""},
      {2, std::string(90, 'y'),
       "a.log : 2 lines look like entries but their date or time could not be read, the "
       "first: \"" +
           std::string(80, 'y') + "\""},
      // A character or an escape that would end past 80 bytes is left out.
      {2, x79 + "\xCE\xBC",
       "a.log : 2 lines look like entries but their date or time could not be read, the first: \"" + x79 + "\""},
      {2, x79 + "\t",
       "a.log : 2 lines look like entries but their date or time could not be read, the first: \"" + x79 + "\""},
      {2, x79 + "z",
       "a.log : 2 lines look like entries but their date or time could not be read, the first: \"" + x79 + "z\""},
      // Cut off in the middle of a character when it was kept.
      {2, std::string(78, 'x') + "\xE2\x82",
       "a.log : 2 lines look like entries but their date or time could not "
       "be read, the first: \"" +
           std::string(78, 'x') + "\""},
      // Bytes that are no UTF-8 pass as they are.
      {2, "\xEC.\xEC.\t1",
       "a.log : 2 lines look like entries but their date or time could not be read, the first: "
       "\"\xEC.\xEC.\\t1\""},
  };
  for (const Row& row : rows) {
    // Only the two fields the message uses are set; the rest keep their defaults.
    SourceOutcome outcome;
    outcome.unreadStamps = row.count;
    outcome.firstUnreadStamp = row.first;
    testing::internal::CaptureStderr();
    SayUnreadStamps("a.log", outcome);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), row.line + "\n");
  }
  testing::internal::CaptureStderr();
  // With no unread stamps, nothing at all is printed.
  SayUnreadStamps("a.log", SourceOutcome{});
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// Each kept source: its line on standard output, and why on standard error.
TEST(ReportTest, KeptSourcesSayWhy) {
  using Reason = KeptSource::Reason;
  using platform::RemoveStatus;
  struct Row {
    KeptSource kept;
    std::string why;
  };
  // The defaults describe a successful removal, so only the rows about a failed removal set a
  // status.
  const auto kept = [](Reason reason, uint64_t lines = 0, RemoveStatus status = RemoveStatus::kRemoved,
                       platform::OpenStatus openStatus = platform::OpenStatus::kOk) {
    KeptSource k;
    k.reason = reason;
    k.lines = lines;
    k.removal.status = status;
    k.removal.reason = openStatus;
    return k;
  };
  // For kRemovalFailed the reason comes from the removal status, and for kFailed from the open
  // status that caused it.
  const std::vector<Row> rows = {
      {kept(Reason::kTextAfterEntry, 2),
       "kept, 2 lines after its first entry are no entries and are not in the result"},
      {kept(Reason::kTextAfterEntry, 1), "kept, 1 line after its first entry is no entry and is not in the result"},
      {kept(Reason::kUnreadStamps, 120), "kept, 120 lines look like entries but are not in the result"},
      {kept(Reason::kUnreadStamps, 1), "kept, 1 line looks like an entry but is not in the result"},
      {kept(Reason::kNoEntry), "kept, it has lines but not one entry"},
      {kept(Reason::kNotRead), "kept, it could not be read"},
      {kept(Reason::kResultNotOnDisk), "kept, the result could not be flushed to the disk"},
      {kept(Reason::kRemovalFailed, 0, RemoveStatus::kChanged), "changed after it was read"},
      {kept(Reason::kRemovalFailed, 0, RemoveStatus::kNotBelow), "not below the base folder"},
      {kept(Reason::kRemovalFailed, 0, RemoveStatus::kLink), "file is a link"},
      {kept(Reason::kRemovalFailed, 0, RemoveStatus::kFailed, platform::OpenStatus::kAccessDenied), "access denied"},
      {kept(Reason::kRemovalFailed, 0, RemoveStatus::kFailed, platform::OpenStatus::kInUse), "file is in use"},
  };
  for (const Row& row : rows) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // Both streams are captured before the call because it writes to each of them.
    SayDeletingFailed("d/a.log", row.kept);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "d/a.log : " + row.why + "\n");
    // Standard output gets the same line for every reason; only standard error differs.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Deleting of d/a.log failed!\n");
  }
}

}  // namespace
}  // namespace vintrel
