/*
 * Tests how a SourceCursor reads tab-separated log lines. ReadNextEntry parses a date field and a
 * time field, cuts a sub-second number off at the last comma, and records the line, its time, and
 * counts of lines that were no entries. CursorFixture writes text to a temporary file and opens a
 * cursor on it, with the cursor's conventions pointing at the fixture's own member. Other tests
 * cover IsStampShaped, which judges by digits whether a line was meant as an entry,
 * ParseSubSecond's atoi-like reading into an unsigned value, and the range checks of
 * MakeEntryTime.
 */
#include "merge/entry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/merge_reference.h"
#include "support/test_support.h"

namespace vintrel {
namespace {

DateConventions DayMonthYear() {
  DateConventions conventions;
  conventions.order = DateOrder::kDayMonthYear;
  conventions.dateSeparator = '.';
  return conventions;
}

// A cursor on a file holding `content`, read with day-month-year dates.
struct CursorFixture {
  explicit CursorFixture(const std::string& content, const std::string& name = "SYS-A") {
    test::WriteFile(dir.Path("source.log"), content);
    OpenFailure failure;
    // A failed open is only reported through this expectation. The cursor is then left unopened,
    // which ReadNextEntry treats as exhausted, as the never_opened case below shows.
    EXPECT_TRUE(cursor.file.OpenForReading(dir.Path("source.log"), failure));
    cursor.systemName = name;
    // The cursor keeps a pointer to the fixture's conventions, so tests may change am and pm after
    // construction and the next read sees the change.
    cursor.conventions = &conventions;
  }
  // Declaration order matters: members are destroyed in reverse, so the cursor and its open file
  // go first, then the conventions it points to, then the temporary folder.
  test::TempDir dir;
  DateConventions conventions = DayMonthYear();
  SourceCursor cursor;
};

// The state every cursor must reach at the end: file closed, entry time invalid, and sub-second
// and line cleared, so nothing of the last entry lingers.
void ExpectExhausted(const SourceCursor& cursor) {
  EXPECT_FALSE(cursor.file.IsOpen());
  EXPECT_FALSE(cursor.entryTime.valid);
  EXPECT_EQ(cursor.subSecond, 0u);
  EXPECT_TRUE(cursor.line.empty());
}

TEST(ReadNextEntryTest, RecognisesOneLine) {
  struct Row {
    std::string line;
    bool entry;
    EntryTime time{};
    SubSecond sub_second = 0;
  };
  const EntryTime at_1403 = MakeEntryTime(2019, 5, 24, 14, 3, 27);
  const EntryTime midnight = MakeEntryTime(2019, 5, 24, 0, 0, 0);
  // A line is an entry only with a date field, a tab, a time field and a second tab. An empty or
  // blank time field gives midnight. The sub-second takes only leading digits ("120x" gives 120,
  // "1/0" gives 1). The cut at the last comma explains the failures: "14:03:27,120,5" leaves the
  // time text "14:03:27,120", which no time parses.
  const std::vector<Row> rows = {
      {"24.05.2019\t14:03:27,120\tDuration\tEvent\tState", true, at_1403, 120},
      {"24.05.2019\t14:03:27\t", true, at_1403, 0},
      {"  24.05.2019 \t 14:03:27 , 120 \trest", true, at_1403, 120},
      {"24.05.2019\t14:03:27,-1\trest", true, at_1403, 4294967295u},
      // Cut at the last comma: the time text keeps the first one.
      {"24.05.2019\t24.05.2019, 08:15:30,250\trest", true, MakeEntryTime(2019, 5, 24, 8, 15, 30), 250},
      {"24.05.2019\t\trest", true, midnight, 0},
      {"24.05.2019\t   \trest", true, midnight, 0},
      {"24.05.2019\t,250\trest", true, midnight, 0},
      {"24.05.2019 14:03:27\t14:03:27\trest", true, at_1403, 0},
      {"", false},
      {"24.05.2019 14:03:27 no tab", false},
      {"24.05.2019\t14:03:27", false},
      {"24.05.2019\t", false},
      {"\t14:03:27\trest", false},
      {"24.05.2019\tnoon\trest", false},
      {"24.05.2019\t14:03:27 x,5\trest", false},
      {"24.05.2019\t08:15,30,250\trest", false},
      {"32.05.2019\t14:03:27\trest", false},
      {"24.05.0099\t14:03:27\trest", false},
      // Near the usual shape, each one byte off it.
      {"24.05.2019\t14:03:27,12\trest", true, at_1403, 12},
      {"24.05.2019\t14:03:27,1234\trest", true, at_1403, 1234},
      {"24.05.2019\t14:03:27,120x\trest", true, at_1403, 120},
      {"24.05.2019\t14:03:27,\trest", true, at_1403, 0},
      {"24.05.2019\t4:03:27,120\trest", true, MakeEntryTime(2019, 5, 24, 4, 3, 27), 120},
      {"24.05.2019 \t14:03:27,120\trest", true, at_1403, 120},
      {"24.05.2019\t14:03:27,120", false},
      {"24.05.2019\t14:03:27,120,5\trest", false},
      {"24.05.2019\t24:03:27,120\trest", false},
      {"24.05.2019\t14:60:27\trest", false},
      {"24.05.2019\t14:03:60\trest", false},
      {"24.05.2019\t14-03-27\trest", false},
      {"24.05.2019x\t14:03:27\trest", false},
      // Bytes just beside the digits and the colon, and one with its high bit.
      {"24.05.2019\t14:0/:27\trest", false},
      {"24.05.2019\t14:03:2:\trest", false},
      {"24.05.2019\t14;03:27\trest", false},
      {"24.05.2019\t14:03:2\xB9\trest", false},
      {"24.05.2019\t14:03:27,12:\trest", true, at_1403, 12},
      {"24.05.2019\t14:03:27,1/0\trest", true, at_1403, 1},
      {"24.05.2019\t14:03:27,\xB9\x32\x30\trest", true, at_1403, 0},  // "\xB9" "20"
      {"24.05.2019\t14:03:27,120\x89\trest", true, at_1403, 120},
      {"24.05.2019\t14:03:27,120\x08rest", false},
  };
  // Alone, and after an entry of the same day, whose date a line may reuse.
  for (const char* before : {"", "24.05.2019\t00:00:00\tbefore\r\n"}) {
    for (const Row& row : rows) {
      // Each row is given a CRLF ending. The line comparison below shows the ending is stripped
      // from cursor.line.
      CursorFixture fixture(before + row.line + "\r\n");
      SourceCursor& cursor = fixture.cursor;
      if (*before != '\0') {
        // The leading entry has to be consumed first, so the read under test meets the row's line.
        ASSERT_TRUE(ReadNextEntry(cursor));
      }
      const bool found = ReadNextEntry(cursor);
      EXPECT_EQ(found, row.entry) << before << row.line;
      if (found && row.entry) {
        EXPECT_TRUE(cursor.entryTime.valid) << row.line;
        EXPECT_TRUE(test::SameEntryTime(cursor.entryTime, row.time)) << before << row.line;
        EXPECT_EQ(cursor.subSecond, row.sub_second) << before << row.line;
        // cursor.line holds the whole source line from the date on. The system name and a tab are
        // prefixed here in the same way the merged output shows them.
        EXPECT_EQ(cursor.systemName + "\t" + std::string(cursor.line), "SYS-A\t" + row.line);
        EXPECT_TRUE(cursor.file.IsOpen());
        // Each file holds at most one candidate line, so the next read must exhaust the cursor.
        // Rejected rows reach exhaustion on their first read.
        EXPECT_FALSE(ReadNextEntry(cursor));
      }
      ExpectExhausted(cursor);
    }
  }
}

// A designator behind the sub-second number belongs to the time, in the
// locale's spelling in UTF-8 and in the ANSI code page; everything else
// reads as the cut at the last comma gives it.
TEST(ReadNextEntryTest, DesignatorBehindTheSubSecondNumber) {
  struct Row {
    bool greek;
    const char* time;
    int hour;
    SubSecond subSecond;
  };
  // A designator after the sub-second applies only to a 12-hour hour: "14:03:27,120 PM" keeps 14.
  // An unknown "XM", or more text after "PM", leaves the hour at 2 while the sub-second still
  // reads 120 from its leading digits. With ".120" there is no comma to cut at, so the sub-second
  // is 0.
  const std::vector<Row> rows = {
      {false, "2:03:27,120 PM", 14, 120},
      {false, "2:03:27,120PM", 14, 120},
      {false, "2:03:27,120 pm", 14, 120},
      {false, "12:03:27,5 AM", 0, 5},
      {false, "2:03:27 PM,120", 14, 120},
      {false, "2:03:27.120 PM", 14, 0},
      {false, "14:03:27,120 PM", 14, 120},  // no 12-hour time: the designator is the sub-second's
      {false, "2:03:27,120 XM", 2, 120},
      {false, "2:03:27,120 PM 7", 2, 120},
      {true, "2:03:27,120 \xCE\xBC.\xCE\xBC.", 14, 120},  // μ.μ.
      {true, "2:03:27,120 \xEC.\xEC.", 14, 120},          // the same in code page 1253
      {true, "9:03:27,120 \xCF\x80.\xCE\xBC.", 9, 120},   // π.μ.
  };
  for (const Row& row : rows) {
    const std::string line = std::string("24.05.2019\t") + row.time + "\tx";
    CursorFixture fixture(line + "\r\n");
    fixture.conventions.am = row.greek ? "\xCF\x80.\xCE\xBC." : "AM";
    fixture.conventions.pm = row.greek ? "\xCE\xBC.\xCE\xBC." : "PM";
    // The ANSI spellings are set only for the Greek rows, so the code-page row can match only
    // through ansiPm.
    if (row.greek) {
      fixture.conventions.ansiAm = "\xF0.\xEC.";
      fixture.conventions.ansiPm = "\xEC.\xEC.";
    }
    ASSERT_TRUE(ReadNextEntry(fixture.cursor)) << line;
    EXPECT_TRUE(test::SameEntryTime(fixture.cursor.entryTime, MakeEntryTime(2019, 5, 24, row.hour, 3, 27))) << line;
    EXPECT_EQ(fixture.cursor.subSecond, row.subSecond) << line;
  }
}

TEST(ReadNextEntryTest, WalksAFileAndStaysExhausted) {
  // The system name is empty, so each collected line starts with a bare tab. Lines end with CRLF
  // in the first half and LF in the second, and both are accepted.
  CursorFixture fixture(
      "Heading line\r\n"
      "\r\n"
      "24.05.2019\t14:03:27,5\tfirst\r\n"
      "continuation text\r\n"
      "24.05.2019\t14:03:27,10\tsecond\r\n"
      "bad date\t14:03:28\tskipped\n"
      "25.05.2019\t\tthird\n"
      "24.05.2019\t09:00:00\tfourth\n"
      "trailing\tnoise\n",
      "");
  SourceCursor& cursor = fixture.cursor;
  std::vector<std::string> lines;
  std::vector<SubSecond> sub_seconds;
  while (ReadNextEntry(cursor)) {
    lines.push_back(cursor.systemName + "\t" + std::string(cursor.line));
    sub_seconds.push_back(cursor.subSecond);
  }
  EXPECT_EQ(lines, (std::vector<std::string>{"\t24.05.2019\t14:03:27,5\tfirst", "\t24.05.2019\t14:03:27,10\tsecond",
                                             "\t25.05.2019\t\tthird", "\t24.05.2019\t09:00:00\tfourth"}));
  EXPECT_EQ(sub_seconds, (std::vector<SubSecond>{5, 10, 0, 0}));
  // The heading and the blank line came before the first entry.
  EXPECT_EQ(cursor.textAfterEntry, 3u);
  // Three lines come after the first entry and are no entries: the continuation, the "bad date"
  // line and the trailing noise. None holds a date and a time by its digits, so none counts as an
  // unread stamp.
  EXPECT_EQ(cursor.unreadStamps, 0u);
  ExpectExhausted(cursor);
  // Reaching the end of the file leaves no error behind.
  EXPECT_EQ(cursor.file.Error(), 0);
  EXPECT_FALSE(ReadNextEntry(cursor));
  ExpectExhausted(cursor);
}

TEST(ReadNextEntryTest, FileWithoutEntriesOrNotOpenIsExhaustedAtOnce) {
  // Tabs alone make no entry: no first field here reads as a date, so the first read already
  // exhausts the cursor.
  CursorFixture fixture("no entries\n\tat\nall\t\n");
  EXPECT_FALSE(ReadNextEntry(fixture.cursor));
  ExpectExhausted(fixture.cursor);

  // A default cursor that was never opened needs only its conventions set. It reads as exhausted
  // at once.
  SourceCursor never_opened;
  never_opened.conventions = &fixture.conventions;
  EXPECT_FALSE(ReadNextEntry(never_opened));
  ExpectExhausted(never_opened);
}

// A line meant as an entry holds a date and a time by its digits; headings
// and tables of numbers do not.
TEST(IsStampShapedTest, ADateAndATimeByTheirDigits) {
  struct Row {
    std::string line;
    bool shaped;
  };
  // Only the first two fields decide, and only by their digits: "25:61:00" counts though it is out
  // of range. The row with a zero byte after each character still counts, so such zero bytes do
  // not break the shape.
  const std::vector<Row> rows = {
      {"24/5/2019\t2:03:27 \xCE\xBC.\xCE\xBC.\tPump", true},
      {"5/24/2019\t14:03:27", true},
      {"2019-05-24\t10:00\t", true},
      {"24.05.2019\t25:61:00,120\trest\t1\t2", true},
      {std::string("2\0"
                   "4\0.\0"
                   "0\0"
                   "5\0.\0"
                   "2\0"
                   "0\0\t\0"
                   "1\0"
                   "0\0:\0"
                   "0\0",
                   26),
       true},
      {"Version 2.3.1\tBuild 4711", false},
      {"192.168.0.10\t502\tModbus timeout", false},
      {"Batch 4711/2\t23 kg", false},
      {"System Name\tDate\tTime\tDuration", false},
      {"24.05.2019 14:03:27 no tab", false},
      {"24.05.2019\tnoon\t10:00", false},  // the third field does not count
      {"\t14:03:27\t24.05.2019", false},
      {"", false},
  };
  for (const Row& row : rows) EXPECT_EQ(IsStampShaped(row.line), row.shaped) << row.line;
}

// Lines that are no entries are counted where they are a loss: text after
// the first entry, and stamps that do not read, the first of them kept.
TEST(ReadNextEntryTest, CountsTheLinesThatAreNoEntries) {
  // The 100 'x' characters follow the unreadable 25:00:00 stamp, so the comparison on
  // firstUnreadStamp shows it is cut to kUnreadStampBytes bytes.
  const std::string longStamp = "24.05.2019\t25:00:00\t" + std::string(100, 'x');
  CursorFixture fixture("Pump house event log\r\n" + longStamp + "\r\n\r\n24.05.2019\t10:00:00\tPump 3\r\n" +
                        "   valve 7 stuck at 40%\r\n  \t \r\n32.05.2019\t10:00:01\tlost\r\n");
  SourceCursor& cursor = fixture.cursor;
  EXPECT_TRUE(ReadNextEntry(cursor));
  EXPECT_FALSE(ReadNextEntry(cursor));
  // The heading before the first entry is not counted as text after an entry, while both
  // unreadable stamps are counted: the 25:00:00 one before the entry and the 32.05 one after it.
  // The first of them is the one kept.
  EXPECT_EQ(cursor.textAfterEntry, 2u);
  EXPECT_EQ(cursor.unreadStamps, 2u);
  EXPECT_EQ(cursor.firstUnreadStamp, longStamp.substr(0, kUnreadStampBytes));
  EXPECT_TRUE(cursor.sawText);
}

// Leading whitespace and one sign are taken, and reading stops at the first non-digit. Values
// beyond the int range clamp to its limits before being stored unsigned. So "2147483648" gives
// 2147483647, "-1" gives 4294967295, and "-2147483648" gives 2147483648.
TEST(ParseSubSecondTest, AtoiSemanticsStoredUnsigned) {
  struct Row {
    const char* text;
    SubSecond value;
  };
  const std::vector<Row> rows = {
      {"", 0},
      {"abc", 0},
      {"120", 120},
      {"999", 999},
      {"7a9", 7},
      {"0-1", 0},
      {"  \t42", 42},
      {"12abc", 12},
      {"+7", 7},
      {"-", 0},
      {"+-3", 0},
      {"- 3", 0},
      {"-1", 4294967295u},
      {"2147483647", 2147483647u},
      {"2147483648", 2147483647u},
      {"99999999999999999999999", 2147483647u},
      {"-2147483648", 2147483648u},
      {"-99999999999999999999999", 2147483648u},
      {"0005", 5},
  };
  for (const Row& row : rows) EXPECT_EQ(ParseSubSecond(row.text), row.value) << row.text;
}

TEST(EntryTimeTest, Validity) {
  EXPECT_TRUE(MakeEntryTime(100, 1, 1, 0, 0, 0).valid);
  EXPECT_TRUE(MakeEntryTime(9999, 12, 31, 23, 59, 59).valid);
  EXPECT_TRUE(MakeEntryTime(2000, 2, 29, 12, 0, 0).valid);
  // Years run from 100 to 9999, months have their real lengths, and 1900 has no leap day. Hours
  // run 0 to 23, and minutes and seconds 0 to 59. Each value just outside these ranges, including
  // negatives, gives an invalid time rather than a normalised one.
  const int invalid[][6] = {
      {99, 12, 31, 23, 59, 59}, {10000, 1, 1, 0, 0, 0},  {2019, 0, 1, 0, 0, 0},   {2019, 13, 1, 0, 0, 0},
      {2019, 4, 31, 0, 0, 0},   {1900, 2, 29, 0, 0, 0},  {2019, 5, 0, 0, 0, 0},   {2019, 5, 24, 24, 0, 0},
      {2019, 5, 24, -1, 0, 0},  {2019, 5, 24, 0, 60, 0}, {2019, 5, 24, 0, 0, 60}, {2019, 5, 24, 0, 0, -1},
  };
  for (const auto& f : invalid) {
    EXPECT_FALSE(MakeEntryTime(f[0], f[1], f[2], f[3], f[4], f[5]).valid) << f[0] << "-" << f[1] << "-" << f[2];
  }
}

}  // namespace
}  // namespace vintrel
