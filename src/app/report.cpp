/*
 * Holds all the text the program writes: progress and usage go to standard output through Say,
 * failures to error output through SayError. FileFailure, KeptSource and RemoveResult records
 * become short reasons through Describe and DescribeRemoval. Lines taken from sources pass through
 * ShownLine so that each fits on one console line. FailureMessage gives the message for a run
 * result, and nullptr for a result that has none.
 */
#include "app/report.h"

#include "app/run.h"
#include "platform/console.h"
#include "platform/file.h"

namespace vintrel {

namespace {

// Describe cuts every reason to this many bytes, counted as bytes and not as characters.
constexpr std::size_t kMaxDescription = 254;

constexpr const char* kUsageLines[] = {
    "Merges logfiles to one logfile which includes all entries.",
    "",
    "Vintrel <BaseFolder> <LogfileNameType> <FilterDate> <OutputFileName> [/delsource] [/show]",
    "",
    "    BaseFolder      : Base folder where the logfiles are",
    "    LogfileNameType : 0: <Base Folder>\\<System Name>\\<Date>.log",
    "                      1: <Base Folder>\\<Date> - <System Name>.log",
    "    FilterDate      : YYYYMMDD",
    "    OutputFileName  : FileName of merged logfiles",
    "    /delsource      : Deletes source files after merge ",
    "    /show           : Opens logfile in text editor",
};

// A code of 0 gives empty text, so a failure without a code prints nothing after its " : ".
std::string Cause(int errorCode) { return errorCode == 0 ? std::string() : platform::ErrorMessage(errorCode); }

// 1 gives "1 line", while 0 and 2 give "0 lines" and "2 lines".
std::string Lines(uint64_t count) { return std::to_string(count) + (count == 1 ? " line" : " lines"); }

// Length of the UTF-8 character that `lead` begins; 1 for any other byte.
std::size_t Utf8Length(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 1;
}

// `line` as one console line can show it: TAB and NUL as \t and \0, at most
// 80 bytes, cut where a character ends. Bytes that are no UTF-8 pass as they
// are.
std::string ShownLine(std::string_view line) {
  constexpr std::size_t kMaxShown = 80;
  std::string shown;
  // Each pass takes one unit: a two-byte escape, one whole UTF-8 character, or a single byte.
  for (std::size_t at = 0; at < line.size();) {
    std::string_view unit = line.substr(at, 1);
    std::size_t consumed = 1;
    if (line[at] == '\t') {
      unit = "\\t";
    } else if (line[at] == '\0') {
      unit = "\\0";
    } else if (const std::size_t length = Utf8Length(static_cast<unsigned char>(line[at])); length > 1) {
      // follow counts the lead byte plus the continuation bytes (10xxxxxx) that follow it,
      // stopping at the line's end.
      std::size_t follow = 1;
      while (follow < length && at + follow < line.size() &&
             (static_cast<unsigned char>(line[at + follow]) & 0xC0) == 0x80) {
        ++follow;
      }
      // A character cut off by the end of what was kept ends the text.
      if (follow < length && at + follow == line.size()) break;
      // A lead byte followed too soon by a byte that does not continue it is kept alone. For
      // example, "\xC3" then "A" is shown as those two bytes, one at a time.
      if (follow == length) unit = line.substr(at, consumed = length);
    }
    // The text stops before a unit that would pass 80 bytes, so no escape or character is ever
    // split. With 79 bytes shown, a following "\t" ends the text.
    if (shown.size() + unit.size() > kMaxShown) break;
    shown.append(unit);
    at += consumed;
  }
  return shown;
}

// kRemoved gives empty text, and the other refusals have fixed reasons. kFailed leaves the switch
// and is described like an open failure, from its reason and error code.
std::string DescribeRemoval(const platform::RemoveResult& removal) {
  switch (removal.status) {
    case platform::RemoveStatus::kRemoved: return {};
    case platform::RemoveStatus::kNotBelow: return "not below the base folder";
    case platform::RemoveStatus::kLink: return "file is a link";
    case platform::RemoveStatus::kChanged: return "changed after it was read";
    case platform::RemoveStatus::kFailed: break;
  }
  FileFailure failure;
  failure.reason = removal.reason;
  failure.errorCode = removal.errorCode;
  return Describe(failure);
}

}  // namespace

void Say(std::string_view line) { platform::WriteOutLine(line); }

void SayError(std::string_view line) { platform::WriteErrLine(line); }

void SayUsage() {
  for (const char* line : kUsageLines) Say(line);
}

void SayVersion() { Say("vintrel " VINTREL_VERSION); }

void SayFrameworkFailed() { SayError("Fatal Error: MFC initialization failed"); }

void SayNoLogfiles() { SayError("No logfiles to merge found!"); }

void SayRenameFailed() { SayError("Renaming file failed!"); }

void SayOutOfMemory() { SayError("Not enough memory to go on!"); }

void SayWaitingForAnotherRun(const std::string& folder) { Say("-> Waiting for another run on " + folder + "..."); }

void SayNoHold(const std::string& folder, int errorCode) {
  SayError("Running without a hold on " + folder + " against other runs : " + Cause(errorCode));
}

void SayBadMemoryLimit(std::string_view variable, std::string_view value) {
  SayError(std::string(variable) + "=" + std::string(value) +
           " : not a size in bytes (a whole number, or one with K, KB, KiB, M, MB, MiB, G, GB or GiB)");
}

// The first line goes to standard output and the reason to error output. kNone returns after the
// first line only.
void SayDeletingFailed(const std::string& path, const KeptSource& kept) {
  Say("Deleting of " + path + " failed!");
  std::string why;
  switch (kept.reason) {
    case KeptSource::Reason::kNone: return;
    case KeptSource::Reason::kNotRead: why = "kept, it could not be read"; break;
    case KeptSource::Reason::kUnreadStamps:
      // With 1 line this reads "kept, 1 line looks like an entry but is not in the result"; with
      // 3, "kept, 3 lines look like entries but are not in the result".
      why = "kept, " + Lines(kept.lines) +
            (kept.lines == 1 ? " looks like an entry but is" : " look like entries but are") + " not in the result";
      break;
    case KeptSource::Reason::kNoEntry: why = "kept, it has lines but not one entry"; break;
    case KeptSource::Reason::kTextAfterEntry:
      why = "kept, " + Lines(kept.lines) +
            (kept.lines == 1 ? " after its first entry is no entry and is"
                             : " after its first entry are no entries and are") +
            " not in the result";
      break;
    case KeptSource::Reason::kResultNotOnDisk: why = "kept, the result could not be flushed to the disk"; break;
    // Removal failures take their reason from the platform's removal result, not from a fixed
    // text.
    case KeptSource::Reason::kRemovalFailed: why = DescribeRemoval(kept.removal); break;
  }
  SayError(path + " : " + why);
}

void SayUnreadStamps(const std::string& path, const SourceOutcome& outcome) {
  if (outcome.unreadStamps == 0) return;
  // Only the first unreadable line is quoted, made fit for one console line by ShownLine; for more
  // than one, the count comes first.
  const std::string shown = "\"" + ShownLine(outcome.firstUnreadStamp) + "\"";
  if (outcome.unreadStamps == 1) {
    SayError(path + " : 1 line looks like an entry but its date or time could not be read: " + shown);
  } else {
    SayError(path + " : " + std::to_string(outcome.unreadStamps) +
             " lines look like entries but their date or time could not be read, the first: " + shown);
  }
}

void SayLocaleNotInstalled(const std::string& name) {
  SayError("locale " + name + " is not installed; dates are read as in the C locale");
}

void SayLayoutReadAs(int32_t given, int32_t readAs) {
  SayError("layout " + std::to_string(given) + " is read as layout " + std::to_string(readAs));
}

// Success and every unlisted result give nullptr, so callers must check before saying it.
const char* FailureMessage(int32_t runResult) {
  switch (runResult) {
    case kRunBaseFolderEmpty: return "Base folder too short!";
    case kRunMergeFailed: return "Filemerge error!";
    case kRunDedupFailed: return "Error while skipping duplicate lines!";
    case kRunPartialMerge: return "Not every logfile could be merged!";
    default: return nullptr;
  }
}

void SayErrorCode(int32_t runResult) { Say("Error: " + std::to_string(runResult)); }

void SayPressAnyKey() { Say("Press any key"); }

void SayNoProgramToOpen(const std::string& path) { SayError(path + " : no program was found to open it"); }

// kOk leaves the text empty; kOther takes the system's message for the error code, which Cause
// leaves empty for code 0.
std::string Describe(const FileFailure& failure) {
  using platform::OpenStatus;
  std::string text;
  switch (failure.reason) {
    case OpenStatus::kOk: break;
    case OpenStatus::kFileNotFound: text = "file not found"; break;
    case OpenStatus::kPathNotFound: text = "path not found"; break;
    case OpenStatus::kAccessDenied: text = "access denied"; break;
    case OpenStatus::kInUse: text = "file is in use"; break;
    case OpenStatus::kPathTooLong: text = "path too long"; break;
    case OpenStatus::kNotAFile: text = "not a file"; break;
    case OpenStatus::kLink: text = "file is a link"; break;
    case OpenStatus::kForeignLink: text = "link of another account"; break;
    case OpenStatus::kOther: text = Cause(failure.errorCode); break;
  }
  if (text.size() > kMaxDescription) text.resize(kMaxDescription);
  return text;
}

// One error line per failure, in the order given; a file that grew too large is told without an
// error code.
void SayFailures(const std::vector<FileFailure>& failures) {
  for (const FileFailure& failure : failures) {
    switch (failure.kind) {
      case FileFailure::Kind::kOpen: SayError(failure.path + " : " + Describe(failure)); break;
      case FileFailure::Kind::kRead:
        SayError("Error while reading " + failure.path + " : " + Cause(failure.errorCode));
        break;
      case FileFailure::Kind::kWrite:
        SayError("Error while writing " + failure.path + " : " + Cause(failure.errorCode));
        break;
      case FileFailure::Kind::kTooLarge: SayError("Error while writing " + failure.path + " : file too large"); break;
    }
  }
}

}  // namespace vintrel
